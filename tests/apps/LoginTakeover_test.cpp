#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <memory>

#include "client/EventWait.h"
#include "client/WorkstationClient.h"
#include "components/encryption/EncryptionObject.h"
#include "components/encryption/KeyFile.h"
#include "dvrsim/DvrSimulator.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/ScratchDatabase.h"
#include "server/ComputerName.h"
#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

const QString kUser = QStringLiteral("operator1");
const QString kPassword = QStringLiteral("lobby-pass");

// One service instance: the real program in a program folder of its own,
// serving the one DVR on a workstation port of its own.
class ServiceInstance {
 public:
  ServiceInstance(const QString& folder, const QByteArray& configuration) : folder_(folder) {
    QDir().mkpath(folder_);
    QFile file(folder_ + QStringLiteral("/vistrand.ini"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(configuration);
  }
  ~ServiceInstance() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
  }
  void start() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VISTRAND_HOME"), folder_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(VISTRAND_PROGRAM), {QStringLiteral("run"), QStringLiteral("--config"),
                                                      folder_ + QStringLiteral("/vistrand.ini")});
    ASSERT_TRUE(process_.waitForStarted());
  }
  void killHard() {  // SIGKILL: nothing is given back
    process_.kill();
    ASSERT_TRUE(WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, 10000));
  }
  void terminate() { process_.terminate(); }
  bool finished(int timeoutMs) {
    return WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
  }
  int exitCode() const { return process_.exitCode(); }
  // `vistrand status` of this instance: its exit code and what it printed.
  std::pair<int, QString> status() const {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VISTRAND_HOME"), folder_);
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(VISTRAND_PROGRAM), {QStringLiteral("status")});
    if (!tool.waitForFinished(20000)) return {-1, QStringLiteral("status did not finish")};
    return {tool.exitCode(), QString::fromUtf8(tool.readAll())};
  }
  QString output() {
    output_ += QString::fromUtf8(process_.readAll());
    return output_;
  }

 private:
  QString folder_;
  QProcess process_;
  QString output_;
};

// A simulated DVR with one login, and host databases of the test's kind that hold it.
class LoginTakeoverTest : public ProgramFolderFixture, public ::testing::WithParamInterface<DatabaseKind> {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    scratch_ = std::make_unique<ScratchDatabase>(GetParam());
    VISTRAND_REQUIRE_DATABASE(*scratch_);
    KeyFile::Create(pathOf(QStringLiteral("vistrand.key")));
    DatabaseAdministration admin(scratch_->connectionString());
    dvrKey_ = admin.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Lobby"), QStringLiteral("A100"));
    admin.AddUser(dvrKey_, kUser,
                  EncryptionObject(pathOf(QStringLiteral("vistrand.key"))).Encrypt(kPassword));
    DvrSimulatorSettings settings;
    settings.logicalName = QStringLiteral("Vistrand-0");
    settings.users = {{kUser, kPassword}};
    dvr_ = std::make_unique<DvrSimulator>(settings);
    ASSERT_TRUE(dvr_->listen(0));
  }
  void TearDown() override {
    instances_.clear();
    dvr_.reset();
    scratch_.reset();
    ProgramFolderFixture::TearDown();
  }

  // An instance in its own folder under the test's, with its own workstation port.
  ServiceInstance& instance(const char* name, int leaseSeconds, std::int32_t configKey = 0) {
    const ReservedPort& port = *ports_.emplace_back(std::make_unique<ReservedPort>());
    const QByteArray configuration =
        QStringLiteral(
            "[database]\nconnection=\"%1\"\nkey_file=%2\n"
            "[dvr.lobby]\naddress=127.0.0.1\ncommand_port=%3\nlive_port=%3\nlisten_port=%4\nindex=0\n"
            "name=Lobby\nconfig_key=%5\nlogin_lease_seconds=%6\n")
            .arg(scratch_->connectionString(), pathOf(QStringLiteral("vistrand.key")))
            .arg(dvr_->port())
            .arg(port.port())
            .arg(configKey ? configKey : dvrKey_)
            .arg(leaseSeconds)
            .toUtf8();
    holders_[name] = ReadComputerName() + QStringLiteral("/1-0-") + QString::number(port.port());
    listenPorts_[name] = port.port();
    return *instances_.emplace_back(
        std::make_unique<ServiceInstance>(pathOf(QString::fromLatin1(name)), configuration));
  }
  QString loginLine() const {
    return DatabaseAdministration(scratch_->connectionString())
        .Listing()
        .filter(QStringLiteral("login "))
        .value(0);
  }
  QStringList mainLogOf(const char* name) const {
    return linesOf(pathOf(QString::fromLatin1(name)) + QStringLiteral("/DebugUnitdesk.log"));
  }
  // The numbers of the host events an instance sent for its DVR (every event record to the
  // workstations, whether or not one was connected), oldest first.
  QStringList hostEventsOf(const char* name) const {
    static const QRegularExpression record(QStringLiteral(R"(DVRSendEvent\(sEvent=\^X44\^Z(\d+)\^Z)"));
    QStringList numbers;
    for (const QString& line : linesOf(pathOf(QString::fromLatin1(name)) + QStringLiteral("/HostEvents.log")))
      if (const auto match = record.match(line); match.hasMatch()) numbers << match.captured(1);
    return numbers;
  }
  QString hostEventLogOf(const char* name) const {
    return linesOf(pathOf(QString::fromLatin1(name)) + QStringLiteral("/HostEvents.log")).join(u'\n');
  }
  // What the DVR saw, as one line for a failure's message.
  std::string dvrSaw() const {
    return QStringLiteral("empty log-ins %1, most logged in on one login %2")
        .arg(dvr_->emptyLogIns())
        .arg(dvr_->mostLoggedInPerLogin())
        .toStdString();
  }
  bool heldBy(const char* name) const {
    // The holder's name ends with the token of its process.
    return loginLine().contains(QStringLiteral(", holder ") + holders_.at(name) + u'@');
  }

  std::unique_ptr<ScratchDatabase> scratch_;
  std::unique_ptr<DvrSimulator> dvr_;
  std::int32_t dvrKey_ = 0;
  std::vector<std::unique_ptr<ReservedPort>> ports_;
  std::vector<std::unique_ptr<ServiceInstance>> instances_;
  std::map<std::string, QString> holders_;
  std::map<std::string, quint16> listenPorts_;
};

TEST_P(LoginTakeoverTest, AKilledServiceStartedAgainTakesItsOwnLoginBackAtOnce) {
  // The default lease: the login would lapse only 90 s after the kill.
  ServiceInstance& service = instance("host-a", 30);
  service.start();
  ASSERT_TRUE(WaitUntil([&] { return dvr_->loggedInCount() == 1; }, 30000)) << service.output().toStdString();
  service.killHard();
  ASSERT_TRUE(WaitUntil([&] { return dvr_->linkCount() == 0; }, 10000));
  EXPECT_TRUE(heldBy("host-a")) << qPrintable(loginLine());

  service.start();
  EXPECT_TRUE(WaitUntil([&] { return dvr_->loggedInCount() == 1; }, 30000)) << service.output().toStdString();
  EXPECT_TRUE(heldBy("host-a")) << qPrintable(loginLine());
  service.terminate();
  ASSERT_TRUE(service.finished(30000)) << service.output().toStdString();
  EXPECT_EQ(service.exitCode(), 0) << service.output().toStdString();
  EXPECT_EQ(loginLine(), QStringLiteral("  login operator1: free"));
  EXPECT_EQ(dvr_->emptyLogIns(), 0) << dvrSaw();
  EXPECT_EQ(dvr_->mostLoggedInPerLogin(), 1) << dvrSaw();
}

// Without a login it can use, a server object sends the DVR nothing at all:
// no Connect with an empty user or password, whatever the reason.
TEST_P(LoginTakeoverTest, WithoutAUsableLoginNothingIsSentToTheDvr) {
  DatabaseAdministration admin(scratch_->connectionString());
  const std::int32_t undecryptable =
      admin.AddDvr(QStringLiteral("127.0.0.2"), QStringLiteral("Garage"), QStringLiteral("A200"));
  admin.AddUser(undecryptable, kUser, QStringLiteral("bm90IGEgc2VhbGVkIGJveCwganVzdCBiYXNlNjQgdGV4dA=="));
  const std::int32_t emptyPassword =
      admin.AddDvr(QStringLiteral("127.0.0.3"), QStringLiteral("Yard"), QStringLiteral("A300"));
  admin.AddUser(emptyPassword, kUser, QString());
  const std::int32_t noLogin =
      admin.AddDvr(QStringLiteral("127.0.0.4"), QStringLiteral("Dock"), QStringLiteral("A400"));
  const struct {
    const char* name;
    std::int32_t configKey;
    const char* mainLogSays;
    QStringList hostEvents;  // each told once, however often the pool is looked at
    const char* eventSays;
  } cases[] = {
      {"config key the database lacks",
       4242,
       "no free DVR login, nothing sent to the DVR",
       {QStringLiteral("10316"), QStringLiteral("10320")},
       "NO FREE DVR LOGIN"},
      {"DVR without a login",
       noLogin,
       "no free DVR login, nothing sent to the DVR",
       {QStringLiteral("10316"), QStringLiteral("10320")},
       "NO FREE DVR LOGIN"},
      {"password that cannot be decrypted",
       undecryptable,
       "is empty or cannot be decrypted",
       {QStringLiteral("10316")},
       "DVR LOGIN WITHOUT A USABLE PASSWORD"},
      {"empty password",
       emptyPassword,
       "is empty or cannot be decrypted",
       {QStringLiteral("10316")},
       "DVR LOGIN WITHOUT A USABLE PASSWORD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceInstance& service = instance(c.name, 1, c.configKey);
    service.start();
    EXPECT_TRUE(WaitUntil(
        [&] { return !mainLogOf(c.name).filter(QString::fromLatin1(c.mainLogSays)).isEmpty(); }, 20000))
        << mainLogOf(c.name).join(u'\n').toStdString();
    // A look at the pool or two more: still nothing leaves.
    WaitUntil([] { return false; }, 1500);
    EXPECT_EQ(hostEventsOf(c.name), c.hostEvents) << hostEventLogOf(c.name).toStdString();
    EXPECT_TRUE(hostEventLogOf(c.name).contains(QString::fromLatin1(c.eventSays)))
        << hostEventLogOf(c.name).toStdString();
    EXPECT_EQ(dvr_->linkCount(), 0);
    EXPECT_TRUE(dvr_->requests().filter(QStringLiteral("<CONNECT>"), Qt::CaseInsensitive).isEmpty())
        << dvr_->requests().join(u'\n').toStdString();
    EXPECT_EQ(dvr_->emptyLogIns(), 0) << dvrSaw();
    service.killHard();
  }
}

// The password is decrypted once, at the start: a key file moved away later
// (or a process out of descriptors) cannot turn a take after a refused
// log-in into an empty password.
TEST_P(LoginTakeoverTest, AKeyFileMovedAwayAfterTheStartChangesNoLogIn) {
  ServiceInstance& service = instance("host-a", 30);
  service.start();
  ASSERT_TRUE(WaitUntil([&] { return dvr_->loggedInCount() == 1; }, 30000)) << service.output().toStdString();
  ASSERT_TRUE(QFile::rename(pathOf(QStringLiteral("vistrand.key")), pathOf(QStringLiteral("moved.key"))));
  // The unit refuses the next log-in once: the login goes back to the pool and is taken again.
  dvr_->faults().refuseLogin = true;
  int refused = 0;
  const auto counter = QObject::connect(dvr_.get(), &DvrSimulator::noted, [&](const QString& line) {
    if (line.contains(QStringLiteral(" refused"))) ++refused;
  });
  dvr_->dropLinks();
  ASSERT_TRUE(WaitUntil([&] { return refused > 0; }, 30000)) << service.output().toStdString();
  dvr_->faults().refuseLogin = false;
  EXPECT_TRUE(WaitUntil([&] { return dvr_->loggedInCount() == 1; }, 30000)) << service.output().toStdString();
  QObject::disconnect(counter);
  EXPECT_EQ(dvr_->emptyLogIns(), 0) << dvrSaw();
  EXPECT_TRUE(heldBy("host-a")) << qPrintable(loginLine());
}

// Two hosts share a PostgreSQL server; here they are two processes on one machine.
class StandbyHostTest : public LoginTakeoverTest {};

TEST_P(StandbyHostTest, AStandbyTakesTheLoginOnlyOnceTheDeadHostsLeaseHasLapsed) {
  ServiceInstance& active = instance("host-a", 1);
  ServiceInstance& standby = instance("host-b", 1);
  active.start();
  ASSERT_TRUE(WaitUntil([&] { return dvr_->loggedInCount() == 1; }, 30000)) << active.output().toStdString();
  standby.start();
  // For longer than three lease periods, the live host keeps the login and the DVR has one log-in.
  int mostLoggedIn = 0;
  WaitUntil(
      [&] {
        mostLoggedIn = std::max(mostLoggedIn, dvr_->loggedInCount());
        return false;
      },
      5000);
  EXPECT_EQ(mostLoggedIn, 1);
  EXPECT_TRUE(heldBy("host-a")) << qPrintable(loginLine());
  EXPECT_TRUE(standby.output().contains(QStringLiteral("1 of 1 DVR(s) started")))
      << standby.output().toStdString();
  // A healthy standby: its DVR is "standby" with the live holder named, and status exits 0.
  const auto [code, text] = standby.status();
  EXPECT_EQ(code, 0) << text.toStdString() << mainLogOf("host-b").join(u'\n').toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("standby (held by operator1 by ") + holders_.at("host-a") + u'@'))
      << text.toStdString();

  active.killHard();
  EXPECT_TRUE(WaitUntil(
      [&] {
        mostLoggedIn = std::max(mostLoggedIn, dvr_->loggedInCount());
        return dvr_->loggedInCount() == 1 && heldBy("host-b");
      },
      90000))
      << qPrintable(loginLine()) << standby.output().toStdString();
  EXPECT_EQ(mostLoggedIn, 1);
  EXPECT_EQ(dvr_->emptyLogIns(), 0) << dvrSaw();
  EXPECT_EQ(dvr_->mostLoggedInPerLogin(), 1) << dvrSaw();
  standby.terminate();
  ASSERT_TRUE(standby.finished(30000)) << standby.output().toStdString();
  EXPECT_EQ(standby.exitCode(), 0) << standby.output().toStdString();
  EXPECT_EQ(loginLine(), QStringLiteral("  login operator1: free"));
}

// A healthy standby is no fault: it says so once in its main log, naming the
// live holder, and tells the host and its workstations nothing until it
// serves the DVR. It serves it once the live host stops (SIGTERM: the login
// is given back) or dies (kill -9: its lease lapses), and the DVR never has
// two links logged in on its one login.
TEST_P(StandbyHostTest, AHealthyStandbyTellsNobodyOfAFaultAndServesOnceTheLiveHostStopsOrDies) {
  ServiceInstance& hostA = instance("host-a", 1);
  ServiceInstance& hostB = instance("host-b", 1);
  int mostLoggedIn = 0;
  const auto watchFor = [&](int milliseconds, const std::function<bool()>& done) {
    return WaitUntil(
        [&] {
          mostLoggedIn = std::max(mostLoggedIn, dvr_->loggedInCount());
          return done();
        },
        milliseconds);
  };
  const auto standbyLines = [&](const char* name) {
    return mainLogOf(name).filter(QStringLiteral("standby: every DVR login of this DVR is held by"));
  };
  const auto serves = [&](const char* name) { return dvr_->loggedInCount() == 1 && heldBy(name); };
  hostA.start();
  ASSERT_TRUE(watchFor(30000, [&] { return serves("host-a"); })) << hostA.output().toStdString();
  hostB.start();
  ASSERT_TRUE(watchFor(30000, [&] { return !standbyLines("host-b").isEmpty(); }))
      << mainLogOf("host-b").join(u'\n').toStdString();
  ws::WorkstationClient workstation;
  workstation.ConnectTo(QHostAddress::LocalHost, listenPorts_.at("host-b"));
  ASSERT_TRUE(watchFor(20000, [&] { return workstation.IsReady(); }));
  // Several looks at the pool: still standby, and quiet.
  watchFor(5000, [] { return false; });
  const QStringList said = standbyLines("host-b");
  ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
  EXPECT_TRUE(said.front().contains(QStringLiteral("held by operator1 by ") + holders_.at("host-a") + u'@'))
      << said.front().toStdString();
  EXPECT_TRUE(mainLogOf("host-b").filter(QStringLiteral("no free DVR login")).isEmpty())
      << mainLogOf("host-b").join(u'\n').toStdString();
  EXPECT_EQ(hostEventsOf("host-b"), QStringList()) << hostEventLogOf("host-b").toStdString();
  EXPECT_EQ(workstation.RecordCount(), 0);
  EXPECT_TRUE(serves("host-a"));

  // SIGTERM: host-a gives its login back on its way out, host-b takes it at its next look.
  hostA.terminate();
  ASSERT_TRUE(hostA.finished(30000)) << hostA.output().toStdString();
  EXPECT_TRUE(watchFor(30000, [&] { return serves("host-b"); }))
      << qPrintable(loginLine()) << mainLogOf("host-b").join(u'\n').toStdString();
  EXPECT_TRUE(watchFor(10000, [&] { return workstation.RecordCount() > 0; }));
  QStringList toldWorkstation;
  for (const QByteArray& record : workstation.TakeRecords())
    if (ws::WorkstationClient::IsEventRecord(record))
      toldWorkstation << QString::fromUtf8(record.split('\x1a').value(1));
  EXPECT_EQ(toldWorkstation, QStringList{QStringLiteral("10322")});
  EXPECT_EQ(hostEventsOf("host-b"), QStringList{QStringLiteral("10322")})
      << hostEventLogOf("host-b").toStdString();

  // host-a comes back as the standby, as quiet; kill -9 of host-b: host-a serves once the lease lapses.
  const qsizetype eventsOfA = hostEventsOf("host-a").size();
  hostA.start();
  ASSERT_TRUE(watchFor(30000, [&] { return standbyLines("host-a").size() == 1; }))
      << mainLogOf("host-a").join(u'\n').toStdString();
  EXPECT_EQ(hostEventsOf("host-a").size(), eventsOfA) << hostEventLogOf("host-a").toStdString();
  hostB.killHard();
  EXPECT_TRUE(watchFor(30000, [&] { return serves("host-a"); }))
      << qPrintable(loginLine()) << mainLogOf("host-a").join(u'\n').toStdString();
  EXPECT_TRUE(watchFor(10000, [&] { return hostEventsOf("host-a").size() > eventsOfA; }));
  EXPECT_EQ(hostEventsOf("host-a").mid(eventsOfA), QStringList{QStringLiteral("10322")})
      << hostEventLogOf("host-a").toStdString();
  EXPECT_EQ(mostLoggedIn, 1);
  EXPECT_EQ(dvr_->mostLoggedInPerLogin(), 1) << dvrSaw();
  EXPECT_EQ(dvr_->emptyLogIns(), 0) << dvrSaw();
}

// A login released under its live holder (vistrand db release-user): the
// holder ends its session at its next renewal, and a host logs in again only
// after that; a second instance on the same configuration renews and gives
// back nothing of the first's. At no moment has the DVR two links logged in
// on the one login.
TEST_P(StandbyHostTest, NeitherAReleaseUnderTheHolderNorASecondInstanceGivesTheDvrTwoLogIns) {
  ServiceInstance& active = instance("host-a", 1);
  active.start();
  ASSERT_TRUE(WaitUntil([&] { return dvr_->loggedInCount() == 1; }, 30000)) << active.output().toStdString();

  // The same configuration again, from another folder: its ports are taken, it ends; the login stays.
  ServiceInstance& twin =
      *instances_.emplace_back(std::make_unique<ServiceInstance>(pathOf(QStringLiteral("host-a-twin")), [&] {
        QFile file(pathOf(QStringLiteral("host-a")) + QStringLiteral("/vistrand.ini"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
      }()));
  twin.start();
  EXPECT_TRUE(twin.finished(30000)) << twin.output().toStdString();
  EXPECT_TRUE(heldBy("host-a")) << qPrintable(loginLine());
  EXPECT_EQ(dvr_->loggedInCount(), 1);

  ServiceInstance& standby = instance("host-b", 1);
  standby.start();
  WaitUntil([] { return false; }, 2000);
  EXPECT_TRUE(heldBy("host-a")) << qPrintable(loginLine());
  QProcess tool;
  tool.start(QStringLiteral(VISTRAND_PROGRAM),
             {QStringLiteral("db"), QStringLiteral("release-user"), scratch_->connectionString(),
              QStringLiteral("--dvr"), QString::number(dvrKey_), QStringLiteral("--user"), kUser});
  ASSERT_TRUE(tool.waitForFinished(20000));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
  EXPECT_TRUE(WaitUntil(
      [&] { return !mainLogOf("host-a").filter(QStringLiteral("ends its DVR session now")).isEmpty(); },
      20000))
      << mainLogOf("host-a").join(u'\n').toStdString();
  // Whichever host looks first once the two periods are over serves the DVR again, alone.
  EXPECT_TRUE(
      WaitUntil([&] { return (heldBy("host-a") || heldBy("host-b")) && dvr_->loggedInCount() == 1; }, 30000))
      << qPrintable(loginLine());
  EXPECT_EQ(dvr_->mostLoggedInPerLogin(), 1) << dvrSaw();
  EXPECT_EQ(dvr_->emptyLogIns(), 0) << dvrSaw();
  // The standby told nobody of a fault, whether the login was held or just given back under its holder.
  const QStringList standbyTold = hostEventsOf("host-b");
  EXPECT_FALSE(standbyTold.contains(QStringLiteral("10316")) || standbyTold.contains(QStringLiteral("10320")))
      << hostEventLogOf("host-b").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, LoginTakeoverTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql),
                         [](const auto& info) { return std::string(DatabaseKindName(info.param)); });
INSTANTIATE_TEST_SUITE_P(Backends, StandbyHostTest, ::testing::Values(DatabaseKind::PostgreSql),
                         [](const auto& info) { return std::string(DatabaseKindName(info.param)); });

}  // namespace
}  // namespace vistrand::test
