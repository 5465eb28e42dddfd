#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace vistrand::app {

// "usage: FIRST\n       SECOND\n...": the usage lines of a command.
QString UsageText(const QStringList& lines);

// A command's --help: the parser's text headed "Usage: vistrand COMMAND [options]",
// without Qt's own options (the program passes Qt none).
QString CommandHelp(const QCommandLineParser& parser, const QString& command);

}  // namespace vistrand::app
