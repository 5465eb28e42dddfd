#include "CommandUsage.h"

namespace vistrand::app {

QString UsageText(const QStringList& lines) {
  QString text;
  for (qsizetype i = 0; i < lines.size(); ++i)
    text += (i == 0 ? QStringLiteral("usage: ") : QStringLiteral("       ")) + lines[i] + u'\n';
  return text;
}

}  // namespace vistrand::app
