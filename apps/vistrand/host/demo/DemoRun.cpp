/*
 * Assembles and runs the whole demo in one process: a simulated DVR, a host session configured to
 * talk to it, and watchers that print what happens. RunDemo() prepares folder, lock, journal and
 * state first, then starts the simulator, whose port goes into the host's configuration. The
 * session's log, the alarm watcher and the event source are wired to the console before the
 * session starts, and the timers run only after it has started. All of these objects are locals of
 * RunDemo(), so they live until the event loop ends.
 */
#include "host/demo/DemoRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "client/FreePort.h"
#include "client/WorkstationClient.h"
#include "dvrsim/DvrSimulator.h"
#include "foundation/FailureTrap.h"
#include "host/JournalAtStart.h"
#include "host/ProgramFolderOwnership.h"
#include "host/demo/AlarmRowWatcher.h"
#include "host/demo/DemoConsole.h"
#include "host/demo/DemoEventSource.h"
#include "host/demo/DemoSetup.h"

namespace vistrand::host {
namespace {

constexpr int kReportIntervalMs = 6000;

HostConfiguration DemoConfiguration(const DemoState& state, quint16 dvrPort, quint16 workstationPort) {
  HostConfiguration configuration;
  configuration.path = QStringLiteral("(demo)");
  configuration.databaseConnection = state.connectionString;
  configuration.keyFile = state.keyFile;
  configuration.closeTimeoutSeconds = 30;
  // The array is filled to its full size with empty strings first, so the assignments by index
  // below have an element to write to and entries not named here stay empty.
  DvrSettings dvr{QStringLiteral("dvr.demo"), QStringList(kConfigurationArraySize, QString())};
  dvr.sCommands[kVendor] = QStringLiteral("Tarsen");
  dvr.sCommands[kAddress] = QStringLiteral("127.0.0.1");
  dvr.sCommands[kCommandPort] = QString::number(dvrPort);
  // The simulator listens on a single port, so kCommandPort and kLivePort get the same number.
  dvr.sCommands[kLivePort] = QString::number(dvrPort);
  dvr.sCommands[kListenPort] = QString::number(workstationPort);
  dvr.sCommands[kDebug] = QStringLiteral("0");
  dvr.sCommands[kDvrIndex] = QStringLiteral("0");
  dvr.sCommands[kDvrName] = QStringLiteral("Demo DVR");
  dvr.sCommands[kAddressId] = QStringLiteral("D100");
  dvr.sCommands[kTimeSyncEnabled] = QStringLiteral("0");
  dvr.sCommands[kTimeSyncInterval] = QStringLiteral("60");
  dvr.sCommands[kTimeZone] = QString();
  dvr.sCommands[kIdPrefix] = QStringLiteral("1");
  dvr.sCommands[kConfigKey] = QString::number(state.dvrConfigKey);
  configuration.dvrs.push_back(dvr);
  return configuration;
}

// vistrand-ws beside this program in a build tree or an installation, else by name.
QString WorkstationTool() {
  const QString folder = QCoreApplication::applicationDirPath();
  // The first executable candidate wins. The result is only printed in the hint, so the bare name
  // will do when neither is found.
  for (const QString& candidate :
       {folder + QStringLiteral("/vistrand-ws"), folder + QStringLiteral("/../ws/vistrand-ws")})
    if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
  return QStringLiteral("vistrand-ws");
}

}  // namespace

int RunDemo(quint16 workstationPort, const RunOptions& options, QTextStream& out, QTextStream& err) {
  const QString folder = DemoFolder();
  // The demo makes its folder on the first run; the lock lives in it.
  if (!QDir().mkpath(folder)) {
    err << "vistrand demo: cannot create the folder " << folder << "; nothing started" << Qt::endl;
    return 1;
  }
  // The lock is a local held until RunDemo() returns, and it is taken before the key, the users
  // and the database are touched.
  const std::optional<ProgramFolderLock> folderLock = OwnProgramFolder("vistrand demo", err);
  if (!folderLock) return 1;
  if (!JournalReadyForStart("vistrand demo", err)) return 1;
  DemoState state;
  try {
    state = PrepareDemoState(folder);
  } catch (const Failure& failure) {
    err << "vistrand demo: " << failure.description() << Qt::endl;
    return 1;
  }
  out << "vistrand demo: state in " << folder
      << (state.createdNow ? " (new: demo.db with one DVR, 16 cameras and two logins; vistrand.key)" : "")
      << Qt::endl;

  DvrSimulatorSettings dvrSettings;
  dvrSettings.logicalName =
      QStringLiteral("Vistrand-0");  // the name the display window of DVR index 0 asks for
  // The same logins stand encrypted in the demo database, so the simulator and the host work from
  // the same passwords.
  dvrSettings.users = state.dvrUsers;
  DvrSimulator simulator(dvrSettings);
  // Port 0 lets the system choose, so port() is read only after listen() has succeeded.
  if (!simulator.listen(0)) {
    err << "vistrand demo: the simulated DVR cannot listen on 127.0.0.1" << Qt::endl;
    return 1;
  }
  // The number is settled here because the host's configuration, the observer and the printed hint
  // all need it.
  if (workstationPort == 0) workstationPort = ws::FreeLoopbackPort();
  out << "vistrand demo: simulated DVR on 127.0.0.1:" << simulator.port()
      << ", workstations on 127.0.0.1:" << workstationPort << Qt::endl;

  HostSession session(DemoConfiguration(state, simulator.port(), workstationPort), options, out, err);
  DemoConsole console(out);
  QObject::connect(&session.eventLog(), &HostEventLog::written, &console, &DemoConsole::hostEvent);
  AlarmRowWatcher alarms(state.connectionString, state.dvrConfigKey);
  QObject::connect(&alarms, &AlarmRowWatcher::rowWritten, &console, &DemoConsole::alarmRow);
  DemoEventSource reports(simulator);
  QObject::connect(&reports, &DemoEventSource::reported, &console, &DemoConsole::simulatorReport);
  // Stops the reports when the session begins to close, so the simulator isn't given new events
  // during the shutdown.
  QObject::connect(&session, &HostSession::closing, &reports, &DemoEventSource::stop);

  // exec() is called after a failed start() too, as its result is the exit status; the observer
  // and both timers are then never started.
  if (!session.start()) return session.exec();

  // A workstation of the demo's own, to show each event record the server object sends.
  ws::WorkstationClient observer;
  QObject::connect(&observer, &ws::WorkstationClient::recordReceived, &console,
                   &DemoConsole::workstationRecord);
  // Each record is shown as it comes; kept as well, they would grow without end.
  QObject::connect(&observer, &ws::WorkstationClient::recordReceived, &observer,
                   [&observer] { observer.TakeRecords(); });
  observer.ConnectTo(QHostAddress::LocalHost, workstationPort);
  alarms.start();
  reports.start(kReportIntervalMs);

  const QString tool = WorkstationTool();
  console.say(
      QStringLiteral("Try a workstation command while it runs, for example:\n"
                     "  %1 --port %2 39                    (version)\n"
                     "  %1 --port %2 32 3 10 \"Reception\"   (a 10-second alarm recording on camera 3)\n"
                     "Stop with Ctrl-C%3.")
          .arg(tool)
          .arg(workstationPort)
          .arg(options.forSeconds > 0 ? QStringLiteral(" (or wait %1 s)").arg(options.forSeconds)
                                      : QString()));
  return session.exec();
}

}  // namespace vistrand::host
