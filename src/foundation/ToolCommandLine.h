#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

namespace vistrand {

// The command line as every Vistrand program treats it: --help prints the
// whole usage on standard output (exit 0), --version the program and its
// version, and a wrong command line says why and prints the usage on
// standard error (exit 2). Adds the help and version options to parser and
// parses arguments (the program's name first); an exit code when the program
// is to end now, nothing when it goes on with the parsed options.
std::optional<int> ParseToolCommandLine(QCommandLineParser& parser, const QStringList& arguments);

// "NAME VERSION", as --version prints it.
QString VersionLine(const QString& programName);

// Whether a command line asks for help: --help or -h anywhere in it.
bool AsksForHelp(const QStringList& arguments);

// Exit codes of a command line, the same in every program.
inline constexpr int kExitUsage = 2;

}  // namespace vistrand
