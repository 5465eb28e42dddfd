// Feeds arbitrary configuration file text, line by line, to ProcessEachLine.
// A Location line may name any path, so the main log is put back to /dev/null
// after every line.
#include <QByteArrayList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzProcess.h"
#include "foundation/ConfigFile.h"
#include "foundation/LogSwitches.h"

using namespace vistrand;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetSwitches();
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto& s = Switches();
  for (QByteArray line : input.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    const QString text = QString::fromUtf8(line);
    const bool stops = ProcessEachLine(text);
    s.LogFileLocation = QStringLiteral("/dev/null");
    const std::int32_t mask = s.LogLevelMask;
    // Levels are OR-ed: the same line once more changes nothing.
    if (ProcessEachLine(text) != stops || s.LogLevelMask != mask) std::abort();
    s.LogFileLocation = QStringLiteral("/dev/null");
    if (mask < 0) std::abort();
    if (stops) break;
  }
  return 0;
}
