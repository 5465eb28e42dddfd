/*
 * Settles the options every program shares before its own work begins: help first, then a wrong
 * command line, then the version. A program's own options must already be in the parser, since the
 * parse happens here and the usage text lists what has been added.
 */
#include "foundation/ToolCommandLine.h"

#include <QFileInfo>
#include <QTextStream>

#include "foundation/VistrandVersion.h"

namespace vistrand {

QString VersionLine(const QString& programName) { return programName + u' ' + QString::fromLatin1(kVersion); }

bool AsksForHelp(const QStringList& arguments) {
  return arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
}

std::optional<int> ParseToolCommandLine(QCommandLineParser& parser, const QStringList& arguments) {
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays help on commandline options."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Displays version information."));
  parser.addOption(help);
  parser.addOption(version);
  const bool parsed = parser.parse(arguments);
  // Asked for help, the usage comes even when something else on the line is wrong.
  if (parser.isSet(help) || (!parsed && AsksForHelp(arguments))) {
    QTextStream(stdout) << parser.helpText();
    return 0;
  }
  if (!parsed) {
    // value(0) gives an empty string for an empty argument list, where at(0) would be out of
    // range, so the message then simply starts with the colon.
    QTextStream(stderr) << QFileInfo(arguments.value(0)).fileName() << ": " << parser.errorText() << '\n'
                        << parser.helpText();
    return kExitUsage;
  }
  if (parser.isSet(version)) {
    QTextStream(stdout) << VersionLine(QFileInfo(arguments.value(0)).fileName()) << '\n';
    return 0;
  }
  return std::nullopt;
}

}  // namespace vistrand
