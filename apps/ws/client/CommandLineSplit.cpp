/*
 * Sorts the arguments of the command line into those for the tool's own option parser and those
 * for the command. It walks them once from left to right, and what an option means depends on
 * whether a command has been seen by then and which fields the command catalogue gives it. For
 * --port 5000 ping --json the tool gets --port, 5000 and --json, and the command gets ping.
 */
#include "client/CommandLineSplit.h"

#include <algorithm>

#include "client/CommandCatalogue.h"

namespace vistrand::ws {

QList<QCommandLineOption> WorkstationToolOptions() {
  return {
      {QStringLiteral("address"), QStringLiteral("Server address."), QStringLiteral("address"),
       QStringLiteral("127.0.0.1")},
      {QStringLiteral("port"), QStringLiteral("Server object's listening port."), QStringLiteral("port")},
      {QStringLiteral("secret-file"), QStringLiteral("File with the shared secret."), QStringLiteral("file")},
      {QStringLiteral("tls"), QStringLiteral("TLS on the link; the server's certificate is verified.")},
      {QStringLiteral("ca"), QStringLiteral("With --tls: the CA that signed the server's certificate."),
       QStringLiteral("file")},
      {QStringLiteral("cert"), QStringLiteral("With --tls: this workstation's certificate and key (PEM)."),
       QStringLiteral("file")},
      {QStringLiteral("name"),
       QStringLiteral("This workstation's name in the server's clients file (its secret in --secret-file)."),
       QStringLiteral("name")},
      {QStringLiteral("wait-ms"), QStringLiteral("How long to wait for the link and the reply."),
       QStringLiteral("ms"), QStringLiteral("2000")},
      {QStringLiteral("json"), QStringLiteral("One JSON object a line instead of readable lines.")},
      {QStringLiteral("watch"), QStringLiteral("Stay connected and print the event records.")},
      {QStringLiteral("events"), QStringLiteral("With --watch: end after this many events."),
       QStringLiteral("count"), QStringLiteral("0")},
  };
}

SplitLine SplitCommandLine(const QStringList& arguments) {
  const QList<QCommandLineOption> toolOptions = WorkstationToolOptions();
  const auto findOption = [&](const QString& name) -> const QCommandLineOption* {
    for (const QCommandLineOption& option : toolOptions)
      if (option.names().contains(name)) return &option;
    return nullptr;
  };
  // value(0) gives an empty string for an empty list, so the tool's part has its program entry in
  // every case.
  SplitLine line{{arguments.value(0)}, {}};
  bool toolOptionsEnd = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // A lone dash counts as a value, and after the closing double dash everything does.
    if (toolOptionsEnd || !argument.startsWith(u'-') || argument == u"-") {
      line.command << argument;
      continue;
    }
    if (argument == u"--") {
      toolOptionsEnd = true;
      continue;
    }
    // Strips one or two dashes and what follows the equals sign: --port=5000 gives port.
    const QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1).section(u'=', 0, 0);
    // The command's name is the first entry collected. For raw and watch this is null, so no
    // option is held to be a field of theirs.
    const CommandSpec* command = line.command.isEmpty() ? nullptr : FindCommand(line.command.first());
    const bool commandField = command && std::any_of(command->fields.begin(), command->fields.end(),
                                                     [&](const auto& field) { return field.option == name; });
    const bool helpOrVersion = name == u"h" || name == u"help" || name == u"version";
    // A field of the command hides a tool option of the same name, so the argument falls through
    // to the command below.
    const QCommandLineOption* option = commandField ? nullptr : findOption(name);
    // These are absent from the tool's option list, so without this step --help after a command
    // would be handed to the command.
    if (helpOrVersion && !commandField) {
      line.tool << argument;
      continue;
    }
    if (!option && !line.command.isEmpty()) {
      line.command << argument;  // the command's, or a value of raw: the command says whether it fits
      continue;
    }
    line.tool << argument;  // an unknown option before the command: the parser says so
    // The value in the next argument must move along with its option. Otherwise the 5000 of --port
    // 5000 would be read as the command. A flag without a value name, or an option with an equals
    // sign, takes nothing more.
    if (option && !option->valueName().isEmpty() && !argument.contains(u'=') && i + 1 < arguments.size())
      line.tool << arguments[++i];
  }
  return line;
}

}  // namespace vistrand::ws
