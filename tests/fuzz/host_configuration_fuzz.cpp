// Feeds arbitrary configuration files to the built-in host's configuration
// reader. Bit 0 of byte 0 picks the use (0 the built-in host, 1 the D-Bus
// service); the rest is the file.
#include <QFile>
#include <QSet>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzProcess.h"
#include "foundation/ProgramFolder.h"
#include "host/HostConfigurationReader.h"

using namespace vistrand;
using namespace vistrand::host;

namespace {

bool HasControlCharacter(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 32 || c.unicode() == 127) return true;
  return false;
}

// What a reading without faults promises the server objects: every entry of
// every DVR's configuration array read and checked.
void CheckAccepted(const ConfigurationReading& reading, ConfigurationUse use) {
  const auto& dvrs = reading.configuration.dvrs;
  fuzz::Require(use == ConfigurationUse::DbusService || !dvrs.empty(), "the built-in host runs a DVR");
  fuzz::Require(use == ConfigurationUse::BuiltInHost || dvrs.empty(), "the D-Bus service reads no DVR");
  QSet<QString> indexes, ports;
  for (const DvrSettings& dvr : dvrs) {
    fuzz::Require(dvr.sCommands.size() == kConfigurationArraySize, "a whole configuration array");
    for (const QString& entry : dvr.sCommands)
      fuzz::Require(!HasControlCharacter(entry), "no control character in an entry");
    fuzz::Require(!dvr.address().isEmpty() && !dvr.name().trimmed().isEmpty(), "an address and a name");
    fuzz::Require(dvr.commandPort() != 0 && dvr.livePort() != 0 && dvr.listenPort() != 0, "ports");
    fuzz::Require(dvr.dvrIndex() >= 0, "a DVR index");
    indexes.insert(dvr.entry(kDvrIndex));
    ports.insert(dvr.entry(kListenPort));
  }
  fuzz::Require(indexes.size() == qsizetype(dvrs.size()), "DVR indexes distinct");
  fuzz::Require(ports.size() == qsizetype(dvrs.size()), "listening ports distinct");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::ResetSwitches();
  const ConfigurationUse use = (data[0] & 1) ? ConfigurationUse::DbusService : ConfigurationUse::BuiltInHost;
  // A new file name for every input: the settings reader keeps the files it
  // read by name, and a file rewritten within the same second could be taken
  // for the old one.
  static int inputs = 0;
  const QString path = JoinPath(ProgramFolder(), QStringLiteral("fuzz-%1.ini").arg(++inputs));
  {
    QFile file(path);
    fuzz::Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input file can be written");
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
  }
  // One reading per file: the settings reader keeps a file it read, and a
  // second reading in the same process misses a format error the first one saw.
  const ConfigurationReading reading = ReadHostConfiguration(path, use);
  QFile::remove(path);
  if (reading.ok()) CheckAccepted(reading, use);
  return 0;
}
