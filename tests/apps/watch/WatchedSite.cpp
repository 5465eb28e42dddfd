/*
 * Sets up a site on disk and in memory, runs the real program on it as a child process, and
 * collects what it prints. build() must come first, since it writes the ini file that
 * startService() passes to the program. The simulated DVRs live in the test process and need its
 * event loop, so the longer waits here go through ws::WaitUntil instead of blocking on the child.
 * Output read from the service gathers in output_, and TearDown() ends a child that is still
 * running before the folder fixture cleans up.
 */
#include "watch/WatchedSite.h"

#include "client/EventWait.h"
#include "components/encryption/EncryptionObject.h"
#include "components/encryption/KeyFile.h"
#include "hostdb/DatabaseAdministration.h"

namespace vistrand::test {
namespace {

struct SiteDvr {
  const char* label;
  const char* name;
  bool simulated;
  bool refusesLogin;
};
constexpr SiteDvr kLobby{"lobby", "Lobby", true, false};
constexpr SiteDvr kYard{"yard", "Yard", false, false};
constexpr SiteDvr kGate{"gate", "Gate", true, true};
constexpr SiteDvr kDock{"dock", "Dock", true, false};

// Lobby comes first in every selection, so simulators_.front() is Lobby's simulator. Yard gets no
// simulator, so with kAllThree the second simulator is Gate's although Gate has index 2.
std::vector<SiteDvr> SiteDvrsOf(WatchedSite::Dvrs dvrs) {
  switch (dvrs) {
    case WatchedSite::kLobbyOnly:
      return {kLobby};
    case WatchedSite::kAllThree:
      return {kLobby, kYard, kGate};
    case WatchedSite::kLobbyAndDock:
      return {kLobby, kDock};
  }
  return {};
}

}  // namespace

void WatchedSite::build(Dvrs dvrs, const QByteArray& extra, const QString& connection) {
  const QString key = pathOf(QStringLiteral("vistrand.key"));
  // The key file has to exist before EncryptionObject is built on it below, and the schema before
  // DatabaseAdministration opens the connection.
  KeyFile::Create(key);
  DatabaseAdministration::InitializeDatabase(connection);
  DatabaseAdministration database(connection);
  EncryptionObject encryption(key);
  nothingListens_ = std::make_unique<ReservedPort>();
  QByteArray ini = "[database]\nconnection=\"" + connection.toUtf8() +
                   "\"\nkey_file=vistrand.key\n"
                   "[host]\nclose_timeout_seconds=30\n";
  const std::vector<SiteDvr> site = SiteDvrsOf(dvrs);
  for (int index = 0; index < int(site.size()); ++index) {
    const SiteDvr& dvr = site[std::size_t(index)];
    // Rows need addresses of their own; only the first DVR's row is looked up by its live address.
    const std::int32_t row = database.AddDvr(QStringLiteral("127.0.0.") + QString::number(index + 1),
                                             QString::fromLatin1(dvr.name), {});
    // The user name and password are derived from the index, and the simulator gets the same pair
    // in clear text: index 1 gives operator1 with pass-operator1. The database holds the password
    // encrypted.
    const QString user = QStringLiteral("operator") + QString::number(index);
    database.AddUser(row, user, encryption.Encrypt(QStringLiteral("pass-") + user));
    // A DVR without a simulator keeps this port, so connecting to it fails.
    quint16 port = nothingListens_->port();
    if (dvr.simulated) {
      DvrSimulatorSettings settings;
      settings.logicalName = QStringLiteral("Vistrand-") + QString::number(index);
      settings.users = {{user, QStringLiteral("pass-") + user}};
      auto& simulator = simulators_.emplace_back(std::make_unique<DvrSimulator>(settings));
      // The fault is set before listening, so the first login attempt already meets it.
      simulator->faults().refuseLogin = dvr.refusesLogin;
      EXPECT_TRUE(simulator->listen(0));
      // Known only after listen(0), which leaves the choice of port open.
      port = simulator->port();
    }
    // The reservation is stored in the fixture, so it lasts beyond this loop and the DVRs get
    // listen ports of their own.
    const quint16 listenPort = listenPorts_.emplace_back(std::make_unique<ReservedPort>())->port();
    ini += "[dvr." + QByteArray(dvr.label) +
           "]\naddress=127.0.0.1\ncommand_port=" + QByteArray::number(port) +
           "\nlive_port=" + QByteArray::number(port) + "\nlisten_port=" + QByteArray::number(listenPort) +
           "\nindex=" + QByteArray::number(index) + "\nname=" + dvr.name +
           "\nconfig_key=" + QByteArray::number(row) + "\n";
  }
  // The extra text lands after the last DVR section, so keys without a section header of their own
  // would belong to that DVR.
  writeFile(QStringLiteral("vistrand.ini"), ini + extra);
}

QProcessEnvironment WatchedSite::environment() const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VISTRAND_HOME"), folder());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // A test run that is itself under systemd would otherwise pass its socket on, and the child
  // would report to the real service manager.
  environment.remove(QStringLiteral("NOTIFY_SOCKET"));
  return environment;
}

void WatchedSite::startService(const QProcessEnvironment& additions) {
  QProcessEnvironment env = environment();
  // Inserted last, so an addition overrides the value that environment() set for the same name.
  env.insert(additions);
  service_.setProcessEnvironment(env);
  service_.setProcessChannelMode(QProcess::MergedChannels);
  service_.start(QStringLiteral(VISTRAND_PROGRAM),
                 {QStringLiteral("run"), QStringLiteral("--config"), pathOf(QStringLiteral("vistrand.ini"))});
  ASSERT_TRUE(service_.waitForStarted());
}

QString WatchedSite::serviceOutput() {
  // readAll empties the process buffer, so the text is appended to output_; a later search still
  // sees the earlier output.
  output_ += QString::fromUtf8(service_.readAll());
  return output_;
}

// The search covers everything said since the start, so a text that was printed before the call
// succeeds at once.
bool WatchedSite::serviceSaid(const QString& text, int timeoutMs) {
  return ws::WaitUntil([&] { return serviceOutput().contains(text); }, timeoutMs);
}

WatchedSite::StatusRun WatchedSite::status(const QStringList& arguments) {
  return tool(QStringList{QStringLiteral("status")} + arguments);
}

WatchedSite::StatusRun WatchedSite::tool(const QStringList& arguments) {
  QProcess command;
  command.setProcessEnvironment(environment());
  command.start(QStringLiteral(VISTRAND_PROGRAM), arguments);
  StatusRun run;
  if (!command.waitForStarted()) {
    run.err = QStringLiteral("cannot start: ") + command.errorString();
    return run;
  }
  // Waits by running the event loop, because the command may talk to simulators served by this
  // same thread; waitForFinished() would leave them silent.
  ws::WaitUntil([&] { return command.state() == QProcess::NotRunning; }, 20000);
  if (command.state() != QProcess::NotRunning) {
    command.kill();
    command.waitForFinished();
    // exitCode stays -1 here and after a crash, and the reason stands in front of whatever the
    // command wrote to its error output.
    run.err = QStringLiteral("did not end within 20 s; ");
  } else if (command.exitStatus() == QProcess::CrashExit) {
    run.err = QStringLiteral("crashed; ");
  } else {
    run.exitCode = command.exitCode();
  }
  run.out = QString::fromUtf8(command.readAllStandardOutput());
  run.err += QString::fromUtf8(command.readAllStandardError());
  return run;
}

// Channels 1 to 3 give six events, Set then Reset for channel 1, then 2, then 3. The first event
// that cannot be delivered within its 20 s ends the function.
void WatchedSite::reportAlarms(int first, int last) {
  for (int channel = first; channel <= last; ++channel)
    for (const char* status : {"Set", "Reset"})
      ASSERT_TRUE(ws::WaitUntil(
          [&] {
            // Tried again until the simulator returns a count above zero.
            return simulators_.front()->reportEvent(QStringLiteral("Alarm"), channel,
                                                    QString::fromLatin1(status)) > 0;
          },
          20000))
          << serviceOutput().toStdString();
}

void WatchedSite::stopService() {
  if (service_.state() == QProcess::NotRunning) return;
  service_.terminate();
  // The limit of 60 s leaves room for the close timeout of 30 s that build() writes, so an orderly
  // close is not cut short by the kill.
  if (!ws::WaitUntil([&] { return service_.state() == QProcess::NotRunning; }, 60000)) {
    service_.kill();
    service_.waitForFinished();
  }
  // Collects the last output, written while the service was closing.
  serviceOutput();
}

void WatchedSite::TearDown() {
  // Kills without a grace period; a test that cares about an orderly end calls stopService()
  // first, and then nothing is left to do here.
  if (service_.state() != QProcess::NotRunning) {
    service_.kill();
    service_.waitForFinished();
  }
  ProgramFolderFixture::TearDown();
}

}  // namespace vistrand::test
