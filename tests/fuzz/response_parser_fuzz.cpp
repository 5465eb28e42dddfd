// Feeds arbitrary DVR texts to the display window's response parser, as the
// control hands them over: the bytes of one line, read as UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzProcess.h"
#include "dvr/ResponseParser.h"
#include "foundation/FailureTrap.h"

using namespace vistrand;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetSwitches();
  const QString text =
      QString::fromUtf8(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  ResponseParser parser;
  ResponseElements sResult;
  std::int16_t iParseOption = 1;
  const bool parsed = parser.ParseResponse(text, sResult, iParseOption);
  if (iParseOption != 1) std::abort();
  if (!parsed) return 0;

  // A text is taken only when it is a flat run of elements and nothing else:
  // written out again, the elements give the text back exactly.
  if (sResult.UBound() < 0) std::abort();
  QString written;
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString& name = sResult.Name(k);
    const QString& value = sResult.Value(k);
    if (name.contains(u'<') || name.contains(u'>') || name.startsWith(u'/') || value.contains(u'<'))
      std::abort();
    written += u'<' + name + u'>' + value + QStringLiteral("</") + name + u'>';
  }
  if (written != text.trimmed()) std::abort();

  // Reading past the last element is a bounds error, never a read of memory.
  bool raised = false;
  try {
    (void)sResult.Name(sResult.UBound() + 1);
  } catch (const Failure&) {
    raised = true;
  }
  if (!raised) std::abort();
  return 0;
}
