/*
 * Checks the options, then runs either the configured host or the demo. A configured start passes
 * a chain of checks, and the first one that fails returns 1 before a session exists. Only after
 * the last check is the session made, started and run until its event loop ends. Wrong options
 * return 2 before either kind of run begins.
 */
#include "RunCommand.h"

#include <QCommandLineParser>
#include <QTextStream>

#include "CommandUsage.h"
#include "host/HostConfigurationReader.h"
#include "host/HostSession.h"
#include "host/JournalAtStart.h"
#include "host/MetricsToken.h"
#include "host/ProgramFolderOwnership.h"
#include "host/StartPreconditions.h"
#include "host/demo/DemoRun.h"
#include "host/watch/SiteStatusServer.h"
#include "host/watch/StatusSocketTrust.h"

namespace vistrand::app {
namespace {

// From the configuration on, a failed check prints its own fault first and then a line saying that
// nothing started. Since the first failure ends the start, a later fault shows only once the
// earlier ones are mended.
int RunConfigured(const QString& path, const host::RunOptions& options, QTextStream& out, QTextStream& err) {
  // Kept in a local for the whole run: it is declared before the session and therefore destroyed
  // after it. In a narrower scope it would be gone while the session still works in the folder.
  const std::optional<ProgramFolderLock> folderLock = host::OwnProgramFolder("vistrand", err);
  if (!folderLock) return 1;
  if (!host::JournalReadyForStart("vistrand", err)) return 1;
  const host::ConfigurationReading reading = host::ReadHostConfiguration(path);
  // Warnings are printed even when there are faults too, but on their own they do not stop the
  // start.
  for (const QString& warning : reading.warnings) err << "vistrand: warning: " << warning << Qt::endl;
  if (!reading.ok()) {
    for (const QString& fault : reading.faults) err << "vistrand: " << fault << Qt::endl;
    err << "vistrand: the configuration has faults; nothing started" << Qt::endl;
    return 1;
  }
  // Without the key no stored DVR password can be read: every log-in would fail at the DVR (and risk
  // its lock-out) while the host saw only failed log-ins. Refused before any DVR is contacted.
  if (const auto fault = host::KeyFileFault(reading.configuration.keyFile)) {
    err << "vistrand: [database] key_file: " << *fault << Qt::endl;
    err << "vistrand: the key file cannot serve; nothing started" << Qt::endl;
    return 1;
  }
  if (const auto fault = host::SchemaFault(reading.configuration.databaseConnection)) {
    err << "vistrand: [database] connection: " << *fault << Qt::endl;
    err << "vistrand: the host database is not this program's; nothing started" << Qt::endl;
    return 1;
  }
  // The clients file is judged together with the CA file, so a change to either setting can change
  // the result.
  if (const auto fault = host::ClientsFileFault(reading.configuration.workstations.clientsFile,
                                                reading.configuration.workstations.tlsCaFile)) {
    err << "vistrand: [workstations] clients_file: " << *fault << Qt::endl;
    err << "vistrand: the clients file cannot serve; nothing started" << Qt::endl;
    return 1;
  }
  const host::WorkstationSettings& ws = reading.configuration.workstations;
  if (const auto fault = host::WorkstationTlsFault(ws.tlsCertificateFile, ws.tlsKeyFile, ws.tlsCaFile)) {
    err << "vistrand: [workstations] TLS: " << *fault << Qt::endl;
    err << "vistrand: the workstations' TLS cannot serve; nothing started" << Qt::endl;
    return 1;
  }
  if (const auto fault = host::MetricsFault(reading.configuration.metrics)) {
    err << "vistrand: " << *fault << Qt::endl;
    err << "vistrand: the [metrics] section cannot be served; nothing started" << Qt::endl;
    return 1;
  }
  // The path does not come from the configuration but from the same function that the status
  // command calls, so both sides meet at one socket.
  if (const auto fault = host::StatusSocketPathFault(host::StatusSocketPath())) {
    err << "vistrand: " << *fault << Qt::endl;
    err << "vistrand: the status socket could be spoofed; nothing started" << Qt::endl;
    return 1;
  }
  host::HostSession session(reading.configuration, options, out, err);
  session.start();
  return session.exec();
}

}  // namespace

int RunCommand(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Runs the built-in host: one server object per DVR."));
  const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("The configuration file."),
                                  QStringLiteral("FILE"));
  const QCommandLineOption demo(
      QStringLiteral("demo"),
      QStringLiteral("The demo: a seeded SQLite database and a simulated DVR on loopback."));
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("Demo: the workstation port (default: a free one)."),
                                QStringLiteral("N"));
  const QCommandLineOption forSeconds(QStringLiteral("for"),
                                      QStringLiteral("Close every DVR after this many seconds."),
                                      QStringLiteral("SECONDS"));
  const QCommandLineOption eventsStdout(
      QStringLiteral("events-stdout"),
      QStringLiteral("Also write every host call as a JSON line on standard output."));
  parser.addOptions({config, demo, port, forSeconds, eventsStdout});
  parser.addHelpOption();
  QTextStream out(stdout), err(stderr);
  const auto usage = [&err] {
    err << "usage: vistrand run --config FILE [--for SECONDS] [--events-stdout]\n"
           "       vistrand run --demo [--port N] [--for SECONDS] [--events-stdout]"
        << Qt::endl;
    return 2;
  };
  // The first element stands in for the program name, which parse() skips.
  if (!parser.parse(QStringList{QStringLiteral("vistrand run")} + arguments)) {
    err << parser.errorText() << Qt::endl;
    return usage();
  }
  if (parser.isSet(QStringLiteral("help"))) {
    out << CommandHelp(parser, QStringLiteral("vistrand run"));
    return 0;
  }
  // Equal flags mean that neither or both of --config and --demo were given, and exactly one is
  // needed. --port belongs to the demo alone, so "--config a.ini --port 5000" also ends in the
  // usage.
  if (parser.isSet(config) == parser.isSet(demo) || (parser.isSet(port) && !parser.isSet(demo)))
    return usage();

  host::RunOptions options;
  options.eventsOnStdout = parser.isSet(eventsStdout);
  if (parser.isSet(forSeconds)) {
    bool ok = false;
    options.forSeconds = parser.value(forSeconds).toInt(&ok);
    // toInt() reports "abc" through ok, while "0" and "-5" convert and fail the range test; 1 is
    // the smallest span accepted.
    if (!ok || options.forSeconds < 1) return usage();
  }
  if (parser.isSet(config)) return RunConfigured(parser.value(config), options, out, err);

  // 0 stands for no port chosen, which the option's help describes as a free one. That is why an
  // explicit "--port 0" is refused below rather than passed on.
  quint16 workstationPort = 0;
  if (parser.isSet(port)) {
    bool ok = false;
    const uint value = parser.value(port).toUInt(&ok);
    // The range must be tested before the cast to 16 bits, which would otherwise turn 70000 into
    // 4464 without a word.
    if (!ok || value < 1 || value > 65535) return usage();
    workstationPort = static_cast<quint16>(value);
  }
  return host::RunDemo(workstationPort, options, out, err);
}

}  // namespace vistrand::app
