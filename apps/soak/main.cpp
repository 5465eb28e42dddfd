// vistrand-soak: 64 workstations (by default) send a mix of valid and
// malformed records to a running server object for a set time; the server's
// RSS is printed at the start, after the first minute, once a report period
// and at the end. Exit status 0 when the RSS at the end is at most 10 MB above
// the RSS after the first minute.
//   vistrand-soak --port N --pid PID [--seconds S] [--clients C] [--secret-file F]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <algorithm>

#include "SoakRun.h"
#include "components/socketserver/SecretFile.h"
#include "foundation/FailureTrap.h"
#include "foundation/ProcessParts.h"
#include "foundation/ToolCommandLine.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vistrand::ProcessParts process;
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Soaks a server object's workstation port and watches its memory."));
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Workstation port."),
                                QStringLiteral("N"));
  const QCommandLineOption pid(QStringLiteral("pid"), QStringLiteral("Process whose RSS is watched."),
                               QStringLiteral("PID"));
  const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long (default 600)."),
                                   QStringLiteral("S"), QStringLiteral("600"));
  const QCommandLineOption clients(QStringLiteral("clients"), QStringLiteral("Workstations (default 64)."),
                                   QStringLiteral("C"), QStringLiteral("64"));
  const QCommandLineOption report(QStringLiteral("report"),
                                  QStringLiteral("Seconds between reports (default 60)."),
                                  QStringLiteral("S"), QStringLiteral("60"));
  const QCommandLineOption malformed(QStringLiteral("malformed"),
                                     QStringLiteral("Malformed records of a hundred (default 50)."),
                                     QStringLiteral("P"), QStringLiteral("50"));
  const QCommandLineOption secret(QStringLiteral("secret-file"), QStringLiteral("Shared secret of the port."),
                                  QStringLiteral("FILE"));
  parser.addOptions({port, pid, seconds, clients, report, malformed, secret});
  if (const auto exitCode = vistrand::ParseToolCommandLine(parser, app.arguments())) return *exitCode;
  QTextStream out(stdout);
  QTextStream err(stderr);
  vistrand::soak::SoakSettings settings;
  settings.port = static_cast<quint16>(parser.value(port).toUInt());
  settings.serverPid = parser.value(pid).toLongLong();
  settings.seconds = std::max(1, parser.value(seconds).toInt());
  settings.clients = std::max(1, parser.value(clients).toInt());
  settings.reportSeconds = std::max(1, parser.value(report).toInt());
  settings.malformedShare = std::clamp(parser.value(malformed).toInt(), 0, 100);
  if (settings.port == 0 || settings.serverPid <= 0) {
    err << "vistrand-soak: --port and --pid are needed" << Qt::endl;
    return 2;
  }
  if (parser.isSet(secret)) {
    try {
      settings.secret = vistrand::ReadSecretFile(parser.value(secret));
    } catch (const vistrand::Failure&) {
      err << "vistrand-soak: the secret file cannot be read" << Qt::endl;
      return 2;
    }
  }
  vistrand::soak::SoakRun run(settings, out);
  QObject::connect(&run, &vistrand::soak::SoakRun::finished, &app, [&](int status) { app.exit(status); });
  run.Start();
  return app.exec();
}
