#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QStringList>

namespace vistrand::ws {

// vistrand-ws's command line, split into the tool's options and the command.
struct SplitLine {
  QStringList tool;     // the program's name, then the tool's options and their values
  QStringList command;  // the command and its values
};

// The options of vistrand-ws itself (--help and --version are added by the shared parse).
QList<QCommandLineOption> WorkstationToolOptions();

// The tool's options stand anywhere on the line. After the command, an
// option that the command has as a field is the command's (send-event
// --address is the host address, not the server's); "--" ends the tool's
// options. An unknown option before the command stays with the tool's, for
// its parser to refuse.
SplitLine SplitCommandLine(const QStringList& arguments);

}  // namespace vistrand::ws
