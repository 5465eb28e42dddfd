/*
 * Starts the real program on simulated DVRs, rewrites its configuration while it runs and sends
 * SIGHUP, then checks which DVRs were closed, started or left alone. SetUp gives each of four DVRs
 * a simulator, a database row with an encrypted login and a reserved workstation port, and a test
 * picks the site by the sections it writes. What happened is read from both sides: the program's
 * output and main log, and the requests the simulators recorded. The simulators run in the test
 * process, so waits have to keep its event loop going.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <csignal>
#include <map>
#include <memory>

#include "client/EventWait.h"
#include "components/encryption/EncryptionObject.h"
#include "components/encryption/KeyFile.h"
#include "dvrsim/DvrSimulator.h"
#include "hostdb/DatabaseAdministration.h"
#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"
#include "support/RunningProgram.h"

namespace vistrand::host {
namespace {

// One DVR of the site: a simulator on its own loopback address (the host
// database finds a DVR's row by its address), its row and login, its section.
struct SiteDvr {
  QString label;
  int index = 0;
  std::unique_ptr<DvrSimulator> simulator;
  std::unique_ptr<test::ReservedPort> workstationPort;
  std::int32_t configKey = 0;

  // Counts over the simulator's whole life: a DVR that was restarted shows 2, one that was left
  // alone stays at 1.
  int connects() const {
    return static_cast<int>(
        simulator->requests().filter(QStringLiteral("<REQUEST>Connect</REQUEST>")).size());
  }
  bool closed() const {
    return !simulator->requests().filter(QStringLiteral("<REQUEST>Close</REQUEST>")).isEmpty();
  }
  QByteArray section(const QString& name) const {
    // The first arg call fills %1 and %2 together, and each later call fills the lowest marker
    // left, so the calls must keep the order of the numbers. %3 stands twice: the simulator serves
    // commands and live video on one port.
    return QStringLiteral(
               "[dvr.%1]\naddress=%2\ncommand_port=%3\nlive_port=%3\nlisten_port=%4\nindex=%5\nname=%6\n"
               "config_key=%7\n")
        .arg(label, simulator->address())
        .arg(simulator->port())
        .arg(workstationPort->port())
        .arg(index)
        .arg(name)
        .arg(configKey)
        .toUtf8();
  }
};

// The real program against simulated DVRs, reloaded with SIGHUP.
class ProgramReloadTest : public test::ProgramFolderFixture {
 protected:
  // The order matters: the key file must exist before the EncryptionObject is built on it, and the
  // database before rows are added.
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    KeyFile::Create(pathOf(QStringLiteral("vistrand.key")));
    DatabaseAdministration::InitializeDatabase(kConnection);
    DatabaseAdministration database(kConnection);
    EncryptionObject encryption(pathOf(QStringLiteral("vistrand.key")));
    for (const char* label : {"a", "b", "c", "d"}) {
      // The lookup inserts the entry, so the map's size already counts this DVR below: a gets
      // index 0, b 1, c 2 and d 3.
      SiteDvr& dvr = dvrs_[QString::fromLatin1(label)];
      dvr.label = QString::fromLatin1(label);
      dvr.index = static_cast<int>(dvrs_.size()) - 1;
      DvrSimulatorSettings settings;
      settings.logicalName = QStringLiteral("Vistrand-%1").arg(dvr.index);
      settings.listenAddress = QStringLiteral("127.0.0.%1").arg(dvr.index + 2);
      settings.users = {{QStringLiteral("operator1"), QStringLiteral("pass-") + dvr.label}};
      dvr.simulator = std::make_unique<DvrSimulator>(settings);
      // Port 0 lets the system choose a free port, which section() asks the simulator for later.
      ASSERT_TRUE(dvr.simulator->listen(0));
      dvr.workstationPort = std::make_unique<test::ReservedPort>();
      dvr.configKey = database.AddDvr(settings.listenAddress, QStringLiteral("DVR ") + dvr.label, QString());
      database.AddUser(dvr.configKey, QStringLiteral("operator1"),
                       encryption.Encrypt(QStringLiteral("pass-") + dvr.label));
    }
  }
  // Replaces the whole file, so a DVR is taken out of the site by leaving out its section. The
  // sections come last because each opens a group of its own after [host].
  void writeSite(const QByteArray& sections, int closeTimeoutSeconds = 30) {
    writeFile(QStringLiteral("vistrand.ini"),
              "[database]\nconnection=\"" + kConnection.toUtf8() +
                  "\"\nkey_file=vistrand.key\n[host]\nclose_timeout_seconds=" +
                  QByteArray::number(closeTimeoutSeconds) + "\n" + sections);
  }
  bool loggedIn(const QString& label, int timeoutMs = 20000) {
    return ws::WaitUntil([&] { return dvrs_[label].simulator->loggedInCount() == 1; }, timeoutMs);
  }
  // Empty when the DVR has no row in the listing, and also when nothing follows the row.
  QString loginOf(const QString& label) {
    const QStringList listing = DatabaseAdministration(kConnection).Listing();
    const qsizetype row =
        listing.indexOf(QRegularExpression(QStringLiteral("DVR %1: .*").arg(dvrs_[label].configKey)));
    return row < 0 ? QString() : listing.value(row + 1);  // its one login follows its row
  }

  const QString kConnection = QStringLiteral("sqlite:host.db");
  std::map<QString, SiteDvr> dvrs_;
  // Declared after dvrs_ and therefore destroyed before it, while the simulators still exist.
  test::RunningProgram program_;
};

TEST_F(ProgramReloadTest, AddsRemovesAndRestartsDvrsAndLeavesTheOthersConnected) {
  SiteDvr &a = dvrs_["a"], &b = dvrs_["b"], &c = dvrs_["c"], &d = dvrs_["d"];
  writeSite(a.section("DVR A") + b.section("DVR B") + c.section("DVR C"));
  ASSERT_TRUE(program_.start(
      folder(), {QStringLiteral("run"), QStringLiteral("--config"), pathOf(QStringLiteral("vistrand.ini"))}));
  ASSERT_TRUE(program_.said(QStringLiteral("3 of 3 DVR(s) started"), 20000))
      << program_.output().toStdString();
  for (const char* label : {"a", "b", "c"})
    ASSERT_TRUE(loggedIn(label)) << label << program_.output().toStdString();

  // A file with a fault is refused whole: nothing closes, nothing starts, the log switches stay.
  const auto levelEight = [this] {
    return mainLogLines().filter(QRegularExpression(QStringLiteral("^\\S+ \\S+ [AP]M-8 "))).size();
  };
  // The new log level is written before the refused reload and stays on disk, so the same file
  // first must have no effect and then must take effect at the good reload.
  writeFile(QStringLiteral("Unitdesk.config"), "LogLevel=8\r\n");
  // The two extra lines follow d's section and so belong to it, and 70000 is above the highest
  // port number, 65535. The file also drops b and adds d, so a reload applied in part would show
  // as a closed b or a link to d.
  writeSite(a.section("DVR A") + c.section("DVR C") + d.section("DVR D") +
            "vendor=Tarsen\ncommand_port=70000\n");
  program_.signal(SIGHUP);
  ASSERT_TRUE(program_.said(QStringLiteral("refused whole, the running site is unchanged"), 10000))
      << program_.output().toStdString();
  EXPECT_TRUE(program_.output().contains(QStringLiteral("command_port"))) << program_.output().toStdString();
  EXPECT_FALSE(b.closed());
  EXPECT_EQ(d.simulator->linkCount(), 0);
  EXPECT_TRUE(MainLogHas(QStringLiteral("refused whole")));

  EXPECT_EQ(levelEight(), 0) << "a refused reload leaves the switches";

  // b removed, c changed (its name), d added; a untouched. The log switches are read again too.
  writeSite(a.section("DVR A") + c.section("DVR C renamed") + d.section("DVR D"));
  QElapsedTimer sinceSignal;
  sinceSignal.start();
  program_.signal(SIGHUP);
  ASSERT_TRUE(loggedIn(QStringLiteral("d"), 10000)) << program_.output().toStdString();
  EXPECT_LE(sinceSignal.elapsed(), 10000);
  ASSERT_TRUE(program_.said(
      QStringLiteral("[dvr.b] DVR B (1-1-%1) closed, its login given back").arg(b.workstationPort->port()),
      20000))
      << program_.output().toStdString();
  // Two Connects alone could be seen while the old session still stands; the count of one login
  // makes sure that only the new session is left.
  ASSERT_TRUE(ws::WaitUntil([&] { return c.connects() == 2 && c.simulator->loggedInCount() == 1; }, 20000))
      << program_.output().toStdString();
  EXPECT_TRUE(b.closed());
  EXPECT_TRUE(c.closed());
  EXPECT_EQ(b.simulator->loggedInCount(), 0);
  // Closing the link is not enough: the login must also be marked free in the database, where b
  // keeps its row although it left the configuration.
  EXPECT_TRUE(loginOf(QStringLiteral("b")).endsWith(QStringLiteral(": free"))) << loginOf("b").toStdString();
  // The untouched DVR saw one Connect and no Close: its link was never touched.
  EXPECT_EQ(a.connects(), 1);
  EXPECT_FALSE(a.closed());
  EXPECT_EQ(a.simulator->loggedInCount(), 1);
  EXPECT_GT(levelEight(), 0) << "level 8 traced after the reload";
  EXPECT_TRUE(program_.output().contains(QStringLiteral("1 added, 1 removed, 1 changed, 1 untouched")))
      << program_.output().toStdString();

  program_.signal(SIGTERM);
  ASSERT_TRUE(program_.finished(60000)) << program_.output().toStdString();
  EXPECT_EQ(program_.process().exitCode(), 0) << program_.output().toStdString();
  // A DVR that joined by reload must be closed at shutdown like those present from the start.
  EXPECT_TRUE(d.closed());
}

// A removed DVR that never answers its Close is named once the bound has passed; the others run on.
TEST_F(ProgramReloadTest, ARemovedDvrThatDoesNotCloseIsNamedAtTheBound) {
  SiteDvr &a = dvrs_["a"], &b = dvrs_["b"];
  // A bound of 1 s keeps the test short; the same value is written again below, so that the reload
  // changes nothing but b's presence.
  writeSite(a.section("DVR A") + b.section("DVR B"), 1);
  ASSERT_TRUE(program_.start(
      folder(), {QStringLiteral("run"), QStringLiteral("--config"), pathOf(QStringLiteral("vistrand.ini"))}));
  for (const char* label : {"a", "b"})
    ASSERT_TRUE(loggedIn(label)) << label << program_.output().toStdString();
  // Set only after both logins, since a silent DVR would not have answered its Connect either.
  b.simulator->faults().silent = true;
  writeSite(a.section("DVR A"), 1);
  program_.signal(SIGHUP);
  ASSERT_TRUE(program_.said(QStringLiteral("not closed within 1 s: [dvr.b] DVR B"), 15000))
      << program_.output().toStdString();
  EXPECT_TRUE(MainLogHas(QStringLiteral("not closed within 1 s: [dvr.b] DVR B")));
  // The stuck DVR must not cost the other one its session: still one Connect, still logged in.
  EXPECT_EQ(a.connects(), 1);
  EXPECT_EQ(a.simulator->loggedInCount(), 1);
}

}  // namespace
}  // namespace vistrand::host
