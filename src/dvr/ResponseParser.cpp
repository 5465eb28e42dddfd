#include "dvr/ResponseParser.h"

namespace vistrand {

bool ResponseParser::ParseResponse(const QString& text, ResponseElements& sResult,
                                   std::int16_t& /*iParseOption*/) {
  sResult.Clear();
  const QString run = text.trimmed();  // a line end left on the text is no element
  const qsizetype size = run.size();
  qsizetype pos = 0;
  while (pos < size) {
    if (run[pos] != u'<') return false;
    const qsizetype nameEnd = run.indexOf(u'>', pos + 1);
    if (nameEnd < 0) return false;
    const QString name = run.mid(pos + 1, nameEnd - pos - 1);
    if (name.contains(u'<') || name.startsWith(u'/')) return false;
    const qsizetype valueStart = nameEnd + 1;
    const qsizetype valueEnd = run.indexOf(u'<', valueStart);
    if (valueEnd < 0) return false;
    const QString closing = QStringLiteral("</") + name + u'>';
    if (QStringView(run).mid(valueEnd, closing.size()) != closing) return false;
    sResult.Append(name, run.mid(valueStart, valueEnd - valueStart));
    pos = valueEnd + closing.size();
  }
  return sResult.UBound() >= 0;
}

}  // namespace vistrand
