// vistrand-ws: a workstation on the command line. It connects to a server
// object, authenticates when asked, sends one command by name or by code and
// prints the reply and the event records that arrive, readable or as JSON lines.
//   vistrand-ws --port N [options] COMMAND [--field VALUE | VALUE ...]
//   vistrand-ws --port N generate-alarm --camera 4 --duration 30 --name Lobby
//   vistrand-ws --port N raw 41
//   vistrand-ws --port N --json watch
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "WorkstationTool.h"
#include "client/CommandCatalogue.h"
#include "components/socketserver/SecretFile.h"
#include "foundation/FailureTrap.h"

namespace {

using vistrand::ws::WorkstationTool;

// The record the command line names; nothing for watch. False (with the reason) when it names none.
bool CommandRecord(const QStringList& positional, std::optional<QList<QByteArray>>& record, QString& error) {
  const QString name = positional.value(0);
  const QStringList arguments = positional.mid(1);
  bool numeric = false;
  name.toInt(&numeric);
  if (name == QStringLiteral("watch")) {
    record.reset();
    if (arguments.isEmpty()) return true;
    error = QStringLiteral("watch takes no values");
    return false;
  }
  if (name == QStringLiteral("raw") || numeric) {
    QList<QByteArray> fields;
    for (const QString& field : numeric ? positional : arguments) fields << field.toLatin1();
    if (fields.isEmpty()) {
      error = QStringLiteral("raw needs a code");
      return false;
    }
    record = fields;
    return true;
  }
  const vistrand::ws::CommandSpec* command = vistrand::ws::FindCommand(name);
  if (!command) {
    error = name.isEmpty() ? QStringLiteral("no command") : QStringLiteral("unknown command ") + name;
    return false;
  }
  record = vistrand::ws::CommandFields(*command, arguments, error);
  return record.has_value();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Sends a workstation command to a server object and prints the replies and events.\n\n"
                     "Commands:\n") +
      vistrand::ws::CommandsHelp());
  parser.addHelpOption();
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  parser.addOption({QStringLiteral("address"), QStringLiteral("Server address."), QStringLiteral("address"),
                    QStringLiteral("127.0.0.1")});
  parser.addOption(
      {QStringLiteral("port"), QStringLiteral("Server object's listening port."), QStringLiteral("port")});
  parser.addOption({QStringLiteral("secret-file"), QStringLiteral("File with the shared secret."),
                    QStringLiteral("file")});
  parser.addOption({QStringLiteral("wait-ms"), QStringLiteral("How long to wait for the link and the reply."),
                    QStringLiteral("ms"), QStringLiteral("2000")});
  parser.addOption(
      {QStringLiteral("json"), QStringLiteral("One JSON object a line instead of readable lines.")});
  parser.addOption({QStringLiteral("watch"), QStringLiteral("Stay connected and print the event records.")});
  parser.addOption({QStringLiteral("events"), QStringLiteral("With --watch: end after this many events."),
                    QStringLiteral("count"), QStringLiteral("0")});
  parser.addPositionalArgument(QStringLiteral("command"),
                               QStringLiteral("A command name, raw, watch or a code."));
  parser.process(app);
  QTextStream out(stdout);
  QTextStream err(stderr);

  vistrand::ws::ToolRequest request;
  request.address = QHostAddress(parser.value(QStringLiteral("address")));
  request.port = parser.value(QStringLiteral("port")).toUShort();
  request.waitMs = parser.value(QStringLiteral("wait-ms")).toInt();
  request.json = parser.isSet(QStringLiteral("json"));
  request.events = parser.value(QStringLiteral("events")).toInt();
  QString error;
  const QStringList positional = parser.positionalArguments();
  if (!CommandRecord(positional, request.record, error) || request.port == 0 || request.address.isNull() ||
      request.waitMs <= 0) {
    if (!error.isEmpty()) err << "vistrand-ws: " << error << Qt::endl;
    err << parser.helpText();
    return WorkstationTool::kExitUsage;
  }
  request.watch = parser.isSet(QStringLiteral("watch")) || !request.record;
  if (parser.isSet(QStringLiteral("secret-file"))) {
    try {
      request.secret = vistrand::ReadSecretFile(parser.value(QStringLiteral("secret-file")));
    } catch (const vistrand::Failure& failure) {
      err << "vistrand-ws: " << failure.description() << Qt::endl;
      return WorkstationTool::kExitNoLink;
    }
  }

  WorkstationTool tool(std::move(request), out, err);
  QObject::connect(&tool, &WorkstationTool::finished, &app, [&](int exitCode) { app.exit(exitCode); });
  tool.Start();
  return app.exec();
}
