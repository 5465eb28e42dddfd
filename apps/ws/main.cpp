// vistrand-ws: sends one command record to a server object, as a workstation
// does, and prints what comes back.
//   vistrand-ws --port N [--address 127.0.0.1] [--secret-file F] [--wait-ms 2000] CODE [FIELD...]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include "client/EventWait.h"
#include "client/WorkstationClient.h"
#include "components/socketserver/SecretFile.h"
#include "foundation/FailureTrap.h"

namespace {

// The record characters made visible: start, end and separator as <S>, <E> and |.
QString Visible(const QByteArray& record) {
  QString text = QString::fromLatin1(record);
  text.replace(u'\x18', QStringLiteral("<S>")).replace(u'\x19', QStringLiteral("<E>")).replace(u'\x1a', u'|');
  text.replace(u'\t', QStringLiteral("<TAB>"))
      .replace(u'\r', QStringLiteral("<CR>"))
      .replace(u'\n', QStringLiteral("<LF>"));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Sends one workstation command and prints the replies."));
  parser.addHelpOption();
  parser.addOption({QStringLiteral("address"), QStringLiteral("Server address."), QStringLiteral("address"),
                    QStringLiteral("127.0.0.1")});
  parser.addOption(
      {QStringLiteral("port"), QStringLiteral("Server object's listening port."), QStringLiteral("port")});
  parser.addOption({QStringLiteral("secret-file"), QStringLiteral("File with the shared secret."),
                    QStringLiteral("file")});
  parser.addOption({QStringLiteral("wait-ms"), QStringLiteral("How long to wait for replies."),
                    QStringLiteral("ms"), QStringLiteral("2000")});
  parser.addPositionalArgument(QStringLiteral("fields"), QStringLiteral("Command code, then its arguments."));
  parser.process(app);
  QTextStream out(stdout);
  QTextStream err(stderr);

  const quint16 port = parser.value(QStringLiteral("port")).toUShort();
  const QStringList fields = parser.positionalArguments();
  const QHostAddress address(parser.value(QStringLiteral("address")));
  if (port == 0 || fields.isEmpty() || address.isNull()) {
    err << parser.helpText();
    return 2;
  }
  QByteArray secret;
  if (parser.isSet(QStringLiteral("secret-file"))) {
    try {
      secret = vistrand::ReadSecretFile(parser.value(QStringLiteral("secret-file")));
    } catch (const vistrand::Failure& failure) {
      err << "vistrand-ws: " << failure.description() << Qt::endl;
      return 1;
    }
  }

  vistrand::ws::WorkstationClient client(secret);
  client.ConnectTo(address, port);
  const int waitMs = parser.value(QStringLiteral("wait-ms")).toInt();
  if (!vistrand::ws::WaitUntil(
          [&] { return client.IsReady() || client.state() == decltype(client)::State::Refused; }, waitMs) ||
      !client.IsReady()) {
    err << "vistrand-ws: no authenticated link to " << address.toString() << ':' << port << Qt::endl;
    return 1;
  }
  QList<QByteArray> record;
  for (const QString& field : fields) record.append(field.toLatin1());
  client.SendRecord(record);
  QObject::connect(&client, &vistrand::ws::WorkstationClient::recordReceived,
                   [&](const QByteArray& reply) { out << Visible(reply) << Qt::endl; });
  vistrand::ws::WaitUntil([&] { return !client.IsConnected(); }, waitMs);
  return 0;
}
