/*
 * Runs the built program as a child process in a folder of the test's own and checks its exit
 * code, its output and what it leaves behind. The fixture prepares the environment, collects the
 * output and kills a program that is still running at the end. Tests that need a DVR run a
 * simulator or a bare TCP server in the test process, so they wait through the event loop and not
 * by blocking. The output collects over the life of a test, so one that starts the program more
 * than once must clear output_ between runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include "client/EventWait.h"
#include "components/encryption/EncryptionObject.h"
#include "components/encryption/KeyFile.h"
#include "dvrsim/DvrSimulator.h"
#include "host/HostConfigurationReader.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/ScratchDatabase.h"
#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"

namespace vistrand::host {
namespace {

// The packaged file itself and not a copy, so a change to it that the program cannot read fails
// these tests.
const QString kSample = QStringLiteral(VISTRAND_SOURCE_DIR "/packaging/vistrand.ini");

// The program itself, in the test's program folder, its output collected.
class ProgramTest : public test::ProgramFolderFixture {
 protected:
  // An empty home means the test's folder. The ASSERT at the end leaves only this function: a test
  // goes on after a failed start and fails at its next wait or check.
  void start(const QStringList& arguments, const QString& home = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VISTRAND_HOME"), home.isEmpty() ? folder() : home);
    // Qt's offscreen platform lets the program create its windows on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program_.setProcessEnvironment(environment);
    // Faults and ordinary messages may go to different channels; merged, they arrive in one text
    // that said() and output() can search.
    program_.setProcessChannelMode(QProcess::MergedChannels);
    program_.start(QStringLiteral(VISTRAND_PROGRAM), arguments);
    ASSERT_TRUE(program_.waitForStarted());
  }
  // Runs the event loop (a simulated DVR of the test may be serving) until the program ends.
  bool finished(int timeoutMs) {
    return ws::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, timeoutMs);
  }
  // Searches all that was collected so far and not only new text, so it also succeeds for words
  // that came before the call. readAll empties the process buffer, which is why the text has to be
  // kept in output_.
  bool said(const QString& text, int timeoutMs) {
    return ws::WaitUntil(
        [&] {
          output_ += QString::fromUtf8(program_.readAll());
          return output_.contains(text);
        },
        timeoutMs);
  }
  QString output() {
    output_ += QString::fromUtf8(program_.readAll());
    return output_;
  }
  // A failed ASSERT leaves the test while the program still runs. It is ended here first, because
  // it may still be using the folder that the base fixture looks after.
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished();
    }
    ProgramFolderFixture::TearDown();
  }

  // The DVR that the sample configuration describes, knowing its login.
  static DvrSimulatorSettings LobbyDvr() {
    DvrSimulatorSettings settings;
    settings.logicalName = QStringLiteral("Vistrand-0");
    settings.users = {{QStringLiteral("operator1"), QStringLiteral("lobby-pass")}};
    return settings;
  }
  // The host database, the key file and vistrand.ini of the sample
  // configuration, pointed at a DVR on dvrPort and a free workstation port.
  void writeSampleConfiguration(quint16 dvrPort, const QByteArray& hostSection = {}) {
    KeyFile::Create(pathOf(QStringLiteral("vistrand.key")));
    DatabaseAdministration::InitializeDatabase(QStringLiteral("sqlite:host.db"));
    DatabaseAdministration database(QStringLiteral("sqlite:host.db"));
    // The key that the database gives this row goes into the file as config_key below, which ties
    // the section to its row.
    const std::int32_t dvr =
        database.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Lobby DVR"), QStringLiteral("A100"));
    database.AddUser(
        dvr, QStringLiteral("operator1"),
        EncryptionObject(pathOf(QStringLiteral("vistrand.key"))).Encrypt(QStringLiteral("lobby-pass")));
    QFile sample(kSample);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    workstationPort_ = std::make_unique<test::ReservedPort>();  // held until the test ends
    const quint16 workstations = workstationPort_->port();
    QByteArray config = sample.readAll();
    // With dvrPort 40123, for example, both the command and the live port become 40123, as one
    // simulator serves both. The line feed in the config_key pattern keeps it from matching the
    // start of a longer number such as 12.
    config.replace("command_port=5000", "command_port=" + QByteArray::number(dvrPort))
        .replace("live_port=5001", "live_port=" + QByteArray::number(dvrPort))
        .replace("listen_port=9001", "listen_port=" + QByteArray::number(workstations))
        .replace("config_key=1\n", "config_key=" + QByteArray::number(dvr) + "\n");
    // An empty hostSection keeps the sample's close time-out of 60 s. A replacement must end in a
    // line feed of its own, since the one in the pattern is taken out with it.
    if (!hostSection.isEmpty()) config.replace("close_timeout_seconds=60\n", hostSection);
    writeFile(QStringLiteral("vistrand.ini"), config);
  }

  QProcess program_;
  QString output_;
  std::unique_ptr<test::ReservedPort> workstationPort_;
};

TEST_F(ProgramTest, TheSampleConfigurationIsSound) {
  // Read in the test process without starting the program, so that faults and warnings can be
  // checked apart from a run.
  const ConfigurationReading reading = ReadHostConfiguration(kSample);
  EXPECT_TRUE(reading.ok()) << reading.faults.join(u'\n').toStdString();
  EXPECT_TRUE(reading.warnings.isEmpty()) << reading.warnings.join(u'\n').toStdString();
  ASSERT_EQ(reading.configuration.dvrs.size(), 1u);
  // The last two parts are the DVR's index and its listen_port, so this also pins those two values
  // of the sample.
  EXPECT_EQ(reading.configuration.dvrs.front().id(), QStringLiteral("1-0-9001"));
}

TEST_F(ProgramTest, TheDemoShowsItsEventsAndStopsByItself) {
  // A first run, as on a fresh machine: the demo's folder does not exist yet.
  const QString home = pathOf(QStringLiteral("first-run"));
  // The run ends by itself through --for; the 60 s below are only the limit after which the test
  // gives up.
  start({QStringLiteral("run"), QStringLiteral("--demo"), QStringLiteral("--for"), QStringLiteral("4")},
        home);
  ASSERT_TRUE(finished(60000)) << output().toStdString();
  const QString text = output();
  EXPECT_EQ(program_.exitCode(), 0) << text.toStdString();
  // The home folder must come from VISTRAND_HOME even though nothing has created it yet.
  EXPECT_TRUE(text.contains(QStringLiteral("state in ") + home)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("CONNECTED AND LOGGED IN"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("workstations event 10322"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("vistrand-ws --port"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Form Closed"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("vistrand: every DVR closed"))) << text.toStdString();
  EXPECT_TRUE(QFile::exists(home + QStringLiteral("/demo.db")));
}

TEST_F(ProgramTest, RunWithTheSampleConfigurationClosesOnSigterm) {
  DvrSimulator simulator(LobbyDvr());
  // Listening comes before the configuration is written, because the port is known only once the
  // system has chosen it.
  ASSERT_TRUE(simulator.listen(0));
  writeSampleConfiguration(simulator.port());

  start({QStringLiteral("run"), QStringLiteral("--config"), pathOf(QStringLiteral("vistrand.ini")),
         QStringLiteral("--events-stdout")});
  ASSERT_TRUE(said(QStringLiteral("1 of 1 DVR(s) started"), 20000)) << output().toStdString();
  // Connected once the window has the DVR's answer and switched event polling on.
  ASSERT_TRUE(said(QStringLiteral("<RESPONSE>EVENTPOLLING</RESPONSE>"), 20000)) << output().toStdString();
  program_.terminate();  // SIGTERM
  ASSERT_TRUE(finished(60000)) << output().toStdString();
  const QString text = output();
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("closing every DVR (SIGTERM)"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\"call\":\"CallbackTarsen\""))) << text.toStdString();
  // The output carries the exchange with the DVR, as the response awaited above shows, yet the
  // login's password must not appear in it.
  EXPECT_FALSE(text.contains(QStringLiteral("lobby-pass")));
  // The DVR must have been asked to close; a link merely dropped when the process ends would leave
  // no such request.
  EXPECT_FALSE(simulator.requests().filter(QStringLiteral("<REQUEST>Close</REQUEST>")).isEmpty());
  EXPECT_TRUE(
      linesOf(pathOf(QStringLiteral("HostEvents.log"))).join(u'\n').contains(QStringLiteral("Form Closed")));
}

// A DVR that never answers the Close holds the closing for the control's
// response time-out and more; both ways out must still end the program.
struct ShutdownCase {
  const char* name;
  // Takes the place of the sample's close_timeout_seconds line, line feed included.
  QByteArray hostSection;
  bool signalAgain;
  // Ends after "(1-0-" because the workstation port comes next, and that differs from run to run.
  const char* said;
};

// GoogleTest finds this by its name and shows the case's name in messages; without it the struct
// would be printed as raw bytes.
void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to ProgramTest, so the cases share its start, waits and clean-up.
class ProgramShutdownTest : public ProgramTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(ProgramShutdownTest, EndsInBoundedTimeWhenADvrDoesNotClose) {
  const ShutdownCase& c = GetParam();
  DvrSimulator simulator(LobbyDvr());
  ASSERT_TRUE(simulator.listen(0));
  writeSampleConfiguration(simulator.port(), c.hostSection);
  start({QStringLiteral("run"), QStringLiteral("--config"), pathOf(QStringLiteral("vistrand.ini")),
         QStringLiteral("--events-stdout")});
  // The DVR has to be logged in before it falls silent, otherwise there would be no session to
  // close and nothing to hold the program up.
  ASSERT_TRUE(said(QStringLiteral("<RESPONSE>EVENTPOLLING</RESPONSE>"), 20000)) << output().toStdString();
  simulator.faults().silent = true;  // the Close is never answered
  program_.terminate();
  // Waiting here matters for the second case: two SIGTERMs sent close together can merge into one
  // while the first is pending, and the program would then see no second signal.
  ASSERT_TRUE(said(QStringLiteral("closing every DVR (SIGTERM)"), 20000)) << output().toStdString();
  if (c.signalAgain) program_.terminate();
  // These 20 s are well under the 60 s close time-out of the SecondSigterm case, so ending in time
  // shows that the second signal cut the wait short and not the time-out.
  ASSERT_TRUE(finished(20000)) << output().toStdString();
  const QString text = output();
  // The program must end by its own exit with code 1. A process killed by the signal would be
  // reported as CrashExit.
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromLatin1(c.said))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("\"Form Closed\""))) << "ended before the DVR closed";
}

// The last argument makes the case's name part of the test's name in place of a number, so it may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(WaysOut, ProgramShutdownTest,
                         ::testing::Values(ShutdownCase{"CloseTimeout", "close_timeout_seconds=1\n", false,
                                                        "vistrand: not closed within 1 s: Lobby DVR (1-0-"},
                                           ShutdownCase{
                                               "SecondSigterm", "close_timeout_seconds=60\n", true,
                                               "vistrand: SIGTERM again, not waiting for Lobby DVR (1-0-"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares two packaged files that must agree: systemd kills a service that is still stopping
// after TimeoutStopSec, so the program's own close time-out has to run out earlier.
TEST_F(ProgramTest, ThePackagedUnitsStopTimeOutFitsTheCloseTimeout) {
  QFile unit(QStringLiteral(VISTRAND_SOURCE_DIR "/packaging/vistrand.service"));
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  int stopSeconds = 0;
  // "TimeoutStopSec=" has 15 characters, so mid(15) is the value. toInt gives 0 for anything but a
  // plain number, such as "90s", and the check below then fails.
  for (const QByteArray& line : unit.readAll().split('\n'))
    if (line.startsWith("TimeoutStopSec=")) stopSeconds = line.mid(15).toInt();
  ASSERT_GT(stopSeconds, 0);
  // At least 10 s are left for the rest of the shutdown: with the sample's 60 s the unit must
  // allow 70 s or more.
  EXPECT_GE(stopSeconds, ReadHostConfiguration(kSample).configuration.closeTimeoutSeconds + 10);
  // The configuration's warning knows the unit's figure.
  const auto fits = [&](int closeTimeout) {
    QFile sample(kSample);
    EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
    // A file of its own each time: QSettings may serve a file it read a moment ago from its cache.
    const QString name = QStringLiteral("timeout-%1.ini").arg(closeTimeout);
    writeFile(name, sample.readAll().replace("close_timeout_seconds=60",
                                             "close_timeout_seconds=" + QByteArray::number(closeTimeout)));
    const QStringList warnings = ReadHostConfiguration(pathOf(name)).warnings;
    return !warnings.join(u'\n').contains(QStringLiteral("TimeoutStopSec=") + QString::number(stopSeconds));
  };
  // Tests the limit from both sides: with a stop time-out of 90 s, 80 s must pass without the
  // warning and 81 s must bring it.
  EXPECT_TRUE(fits(stopSeconds - 10));
  EXPECT_FALSE(fits(stopSeconds - 9));
}

TEST_F(ProgramTest, AConfigurationWithFaultsStartsNothing) {
  // Has a connection but no key_file, so the reading finds a fault and the program must stop
  // before it starts anything.
  writeFile(QStringLiteral("bad.ini"), "[database]\nconnection=sqlite:host.db\n");
  start({QStringLiteral("run"), QStringLiteral("--config"), pathOf(QStringLiteral("bad.ini"))});
  ASSERT_TRUE(finished(20000));
  EXPECT_EQ(program_.exitCode(), 1);
  EXPECT_TRUE(output().contains(QStringLiteral("[database] key_file: missing"))) << output().toStdString();
  EXPECT_TRUE(output().contains(QStringLiteral("nothing started")));
}

TEST_F(ProgramTest, RunRefusesAVersion1DatabaseUntilDbUpgradeHasRun) {
  // A scratch database built from the version 1 schema scripts, so the refusal and the upgrade
  // both meet a real old schema.
  const test::ScratchDatabase version1(test::DatabaseKind::Sqlite,
                                       QStringLiteral(VISTRAND_SCHEMA_FIXTURES "/schema-version-1"));
  ASSERT_TRUE(version1.problem().isEmpty()) << qPrintable(version1.problem());
  KeyFile::Create(pathOf(QStringLiteral("vistrand.key")));
  QTcpServer dvr;  // the DVR: it must see no connection while the database is refused
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  const test::ReservedPort workstations;
  // %2 stands twice and takes the server's port for commands and live video alike, so a connection
  // of either kind would reach it.
  writeFile(QStringLiteral("host.ini"),
            QStringLiteral("[database]\nconnection=%1\nkey_file=vistrand.key\n"
                           "[dvr.lobby]\naddress=127.0.0.1\ncommand_port=%2\nlive_port=%2\nlisten_port=%3\n"
                           "index=0\nname=Lobby\nconfig_key=1\n")
                .arg(version1.connectionString())
                .arg(dvr.serverPort())
                .arg(workstations.port())
                .toUtf8());
  start({QStringLiteral("run"), QStringLiteral("--config"), pathOf(QStringLiteral("host.ini"))});
  ASSERT_TRUE(finished(20000)) << output().toStdString();
  EXPECT_EQ(program_.exitCode(), 1);
  EXPECT_TRUE(
      output().contains(QStringLiteral("vistrand: [database] connection: the database has schema version "
                                       "1; this program needs version 3: back it up, then run vistrand db "
                                       "upgrade CONNECTION")))
      << output().toStdString();
  // QTcpServer takes in a connection only while events are processed; without this one that had
  // just arrived could be missed and the check would pass wrongly.
  QCoreApplication::processEvents();
  EXPECT_FALSE(dvr.hasPendingConnections());

  // Text of the refused run must not be left to satisfy the checks on the upgrade. The same
  // QProcess can start again because the earlier run has ended.
  output_.clear();
  start({QStringLiteral("db"), QStringLiteral("upgrade"), version1.connectionString()});
  ASSERT_TRUE(finished(20000));
  EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();
  EXPECT_TRUE(
      output().contains(QStringLiteral("host database upgraded from schema version 1 to 3, every row kept")))
      << output().toStdString();
  output_.clear();
  // A second upgrade of the same database must be harmless: it reports the version and exits with
  // 0, so running it again is no error.
  start({QStringLiteral("db"), QStringLiteral("upgrade"), version1.connectionString()});
  ASSERT_TRUE(finished(20000));
  EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();
  EXPECT_TRUE(output().contains(QStringLiteral("already at schema version 3"))) << output().toStdString();
}

// A login's password changes from standard input, encrypted with the key file; the old one is gone.
TEST_F(ProgramTest, SetPasswordReadsTheNewPasswordFromStandardInput) {
  KeyFile::Create(pathOf(QStringLiteral("vistrand.key")));
  DatabaseAdministration::InitializeDatabase(QStringLiteral("sqlite:host.db"));
  DatabaseAdministration database(QStringLiteral("sqlite:host.db"));
  const std::int32_t dvr = database.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Lobby DVR"), {});
  EncryptionObject encryption(pathOf(QStringLiteral("vistrand.key")));
  // The login starts with a known password, so the value read back at the end can only be the new
  // one if the command replaced it.
  database.AddUser(dvr, QStringLiteral("operator1"), encryption.Encrypt(QStringLiteral("old-pass")));

  // Takes effect only at the next start, so it must come before it. Standard input is then a pipe
  // the test can write to.
  program_.setInputChannelMode(QProcess::ManagedInputChannel);
  start({QStringLiteral("db"), QStringLiteral("set-password"), QStringLiteral("sqlite:host.db"),
         QStringLiteral("--dvr"), QString::number(dvr), QStringLiteral("--user"), QStringLiteral("operator1"),
         QStringLiteral("--key"), pathOf(QStringLiteral("vistrand.key"))});
  program_.write("new-pass\n");
  // Closes the pipe once the pending line has been written, so the program reaches the end of its
  // input and cannot wait for more.
  program_.closeWriteChannel();
  ASSERT_TRUE(finished(20000));
  EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();
  EXPECT_TRUE(output().contains(QStringLiteral("new password of login operator1 of DVR 1 stored encrypted")))
      << output().toStdString();
  // Reads the row through a connection of its own and the users select procedure, so the check
  // does not rest on what the command printed.
  DatabaseConnection connection;
  connection.OpenOrFail(QStringLiteral("sqlite:host.db"));
  const RecordSet taken =
      connection
          .Execute(QStringLiteral("usp_DVR_Tarsen_Users_Select"),
                   {{QStringLiteral("@CmdIndex"), 9}, {QStringLiteral("@ID_DVR_Config"), dvr}})
          .records;
  ASSERT_EQ(taken.RowCount(), 1);
  const QString password = taken.Text(QStringLiteral("Password"));
  EXPECT_NE(password, QStringLiteral("new-pass"));  // stored encrypted
  // Decrypting with the test's own EncryptionObject shows that the program used the key file named
  // by --key and left the line feed out of the password.
  EXPECT_EQ(encryption.Decrypt(password).toString(), QStringLiteral("new-pass"));
}

TEST_F(ProgramTest, RunRefusesAKeyFileThatCannotServeBeforeAnyDvrIsContacted) {
  DatabaseAdministration::InitializeDatabase(QStringLiteral("sqlite:host.db"));
  // The row is real and its key goes into the configuration, so the key file is the one thing
  // wrong in each run.
  const std::int32_t dvrKey = DatabaseAdministration(QStringLiteral("sqlite:host.db"))
                                  .AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Lobby"), {});
  QTcpServer dvr;  // the DVR: it must see no connection
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  const test::ReservedPort workstations;
  // Three of the four bad key files are made here: one without content, one with text that is no
  // key, and a directory in place of a file. The fourth, missing.key, is simply never created.
  writeFile(QStringLiteral("empty.key"), "");
  writeFile(QStringLiteral("garbage.key"), "not a key\n");
  QDir(folder()).mkdir(QStringLiteral("folder.key"));
  const struct {
    const char* file;
    // Only the part of the message that is the same everywhere. For the unreadable files it stops
    // after the colon, where the reason follows.
    const char* why;
  } cases[] = {
      {"missing.key", "cannot read the key file %1: "},
      {"folder.key", "cannot read the key file %1: "},
      {"empty.key", "the key file %1 holds no key"},
      {"garbage.key", "the key file %1 holds no key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString keyPath = pathOf(QString::fromLatin1(c.file));
    // The same file name can be used for each case because every run is a new process that reads
    // the file afresh.
    writeFile(QStringLiteral("host.ini"),
              QStringLiteral("[database]\nconnection=sqlite:host.db\nkey_file=%1\n"
                             "[dvr.lobby]\naddress=127.0.0.1\ncommand_port=%2\nlive_port=%2\nlisten_port=%3\n"
                             "index=0\nname=Lobby\nconfig_key=%4\n")
                  .arg(keyPath)
                  .arg(dvr.serverPort())
                  .arg(workstations.port())
                  .arg(dvrKey)
                  .toUtf8());
    // Without this the output of an earlier case would still be there, and "nothing started" from
    // that run could satisfy the check for this one.
    output_.clear();
    start({QStringLiteral("run"), QStringLiteral("--config"), pathOf(QStringLiteral("host.ini"))});
    ASSERT_TRUE(finished(20000)) << output().toStdString();
    EXPECT_EQ(program_.exitCode(), 1);
    const QString text = output();
    EXPECT_TRUE(text.contains(QStringLiteral("vistrand: [database] key_file: ") +
                              QString::fromLatin1(c.why).arg(keyPath)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("the key file cannot serve; nothing started")))
        << text.toStdString();
    // The refusal must come before any start is reported; the exit code alone would not show how
    // far the run had got.
    EXPECT_FALSE(text.contains(QStringLiteral("DVR(s) started"))) << text.toStdString();
  }
  QCoreApplication::processEvents();
  // One check after the loop covers all four runs, since a connection stays pending until it is
  // taken and nothing here takes one.
  EXPECT_FALSE(dvr.hasPendingConnections());
}

}  // namespace
}  // namespace vistrand::host
