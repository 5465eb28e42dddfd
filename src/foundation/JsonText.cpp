#include "foundation/JsonText.h"

namespace vistrand {

void AppendJsonString(QString& out, const QString& text) {
  out += u'"';
  for (const QChar c : text) {
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c.unicode() < 0x20) {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  out += u'"';
}

}  // namespace vistrand
