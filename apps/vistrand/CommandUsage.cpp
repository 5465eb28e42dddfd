/*
 * Lays out usage and help text for the commands.
 */
#include "CommandUsage.h"

namespace vistrand::app {

QString UsageText(const QStringList& lines) {
  QString text;
  // The seven spaces match the width of "usage: ", so the commands line up.
  for (qsizetype i = 0; i < lines.size(); ++i)
    text += (i == 0 ? QStringLiteral("usage: ") : QStringLiteral("       ")) + lines[i] + u'\n';
  return text;
}

QString CommandHelp(const QCommandLineParser& parser, const QString& command) {
  QStringList lines = parser.helpText().split(u'\n');
  // Qt's heading names the executable without the subcommand; a heading that starts otherwise is
  // left alone.
  if (!lines.isEmpty() && lines.first().startsWith(QStringLiteral("Usage: ")))
    lines.first() = QStringLiteral("Usage: ") + command + QStringLiteral(" [options]");
  lines.removeIf([](const QString& line) { return line.trimmed().startsWith(QStringLiteral("--help-all")); });
  return lines.join(u'\n');
}

}  // namespace vistrand::app
