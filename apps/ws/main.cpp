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
#include "client/ClientTls.h"
#include "client/CommandCatalogue.h"
#include "client/CommandLineSplit.h"
#include "components/socketserver/SecretFile.h"
#include "foundation/FailureTrap.h"
#include "foundation/Latin1Text.h"
#include "foundation/ProcessParts.h"
#include "foundation/ToolCommandLine.h"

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
    for (const QString& field : numeric ? positional : arguments) fields << vistrand::Latin1Bytes(field);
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
  vistrand::ProcessParts process;
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Sends a workstation command to a server object and prints the replies and events.\n"
                     "Options may stand before or after the command.\n\n"
                     "Commands:\n") +
      vistrand::ws::CommandsHelp());
  parser.addOptions(vistrand::ws::WorkstationToolOptions());
  parser.addPositionalArgument(QStringLiteral("command"),
                               QStringLiteral("A command name, raw, watch or a code, and its values."));
  const vistrand::ws::SplitLine line = vistrand::ws::SplitCommandLine(app.arguments());
  if (const auto exitCode = vistrand::ParseToolCommandLine(parser, line.tool)) return *exitCode;
  QTextStream out(stdout);
  QTextStream err(stderr);
  const auto usage = [&](const QString& error) {
    err << "vistrand-ws: " << error << Qt::endl << parser.helpText();
    return WorkstationTool::kExitUsage;
  };

  vistrand::ws::ToolRequest request;
  request.address = QHostAddress(parser.value(QStringLiteral("address")));
  bool portOk = false, waitOk = false, eventsOk = false;
  const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
  request.port = static_cast<quint16>(port);
  request.waitMs = parser.value(QStringLiteral("wait-ms")).toInt(&waitOk);
  request.json = parser.isSet(QStringLiteral("json"));
  request.events = parser.value(QStringLiteral("events")).toInt(&eventsOk);
  request.name = parser.value(QStringLiteral("name")).toLatin1();
  if (parser.isSet(QStringLiteral("tls"))) {
    try {
      request.tls = vistrand::ws::ClientTlsConfiguration(parser.value(QStringLiteral("ca")),
                                                         parser.value(QStringLiteral("cert")));
    } catch (const vistrand::Failure& failure) {
      err << "vistrand-ws: " << failure.description() << Qt::endl;
      return WorkstationTool::kExitNoLink;
    }
  }
  QString error;
  if (!CommandRecord(line.command, request.record, error)) return usage(error);
  if (!parser.isSet(QStringLiteral("port"))) return usage(QStringLiteral("--port is missing"));
  if (!portOk || port < 1 || port > 65535) return usage(QStringLiteral("--port takes 1 to 65535"));
  if (request.address.isNull()) return usage(QStringLiteral("--address takes an IP address"));
  if (!waitOk || request.waitMs <= 0) return usage(QStringLiteral("--wait-ms takes a positive number"));
  if (!eventsOk || request.events < 0) return usage(QStringLiteral("--events takes a count"));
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
