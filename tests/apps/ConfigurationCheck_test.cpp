/*
 * Runs ConfigurationCheck on host.ini texts written into the fixture's program folder and matches
 * the OK, WARN and FAULT lines and the fault count it reports. Tests build the text with
 * soundConfiguration or DvrSection, break one thing, and hand it to check(), which writes the
 * file, runs one check to its finished signal and returns the lines. The database host.db and the
 * key file live in that folder and stay there between check() calls of one test, so loops that
 * need a fresh start remove them first. Two tests at the end call ListenFault and
 * TcpReachabilityProbe without a configuration.
 */
#include "host/ConfigurationCheck.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <functional>

#include "components/encryption/EncryptionObject.h"
#include "components/encryption/KeyFile.h"
#include "dvrsim/DvrSimulator.h"
#include "host/StartPreconditions.h"
#include "host/TcpReachabilityProbe.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/loginpool/LoginPoolCapabilities.h"
#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"

namespace vistrand::host {
namespace {

// A loopback port on which nothing listens.
quint16 ClosedPort() {
  // Listening on port 0 lets the system choose a free port. The server is destroyed on return,
  // which closes the port, so the number belongs to a port that was open a moment ago and now
  // refuses connections.
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// livePort fills both command_port and live_port, so one listening server is enough for both.
// Without a configKey the section says config_key=0; tests that want a DVR row pass the ID
// AddDvrRow returned.
QByteArray DvrSection(const char* label, int index, quint16 livePort, quint16 listenPort,
                      std::int32_t configKey = 0, const char* address = "127.0.0.1") {
  // Each arg() call replaces every occurrence of the lowest marker left, so the calls must follow
  // the numbers and not the order in the text: the label fills both %1, the live port both %2, and
  // the address, placed second in the text, comes last as %6.
  return QStringLiteral(
             "[dvr.%1]\naddress=%6\ncommand_port=%2\nlive_port=%2\nlisten_port=%3\n"
             "index=%4\nname=%1\nconfig_key=%5\n")
      .arg(QString::fromLatin1(label))
      .arg(livePort)
      .arg(listenPort)
      .arg(index)
      .arg(configKey)
      .arg(QString::fromLatin1(address))
      .toUtf8();
}

class ConfigurationCheckTest : public test::ProgramFolderFixture {
 protected:
  // Overwrites host.ini on each call, so a test can check a changed text, or the same text against
  // a changed database, several times. timeoutMs is the check's own limit; the wait below has a
  // separate limit of ten seconds. faults is set to the count of this run alone.
  QStringList check(const QByteArray& text, int* faults, bool logIn = false, int timeoutMs = 5000) {
    writeFile(QStringLiteral("host.ini"), text);
    ConfigurationCheck check(pathOf(QStringLiteral("host.ini")), timeoutMs, logIn);
    QSignalSpy finished(&check, &ConfigurationCheck::finished);
    check.start();
    // The check may finish inside start(). The spy is connected before that and has the signal
    // already, and a wait would then sit out ten seconds for a second one and fail.
    if (finished.isEmpty()) {
      EXPECT_TRUE(finished.wait(10000));
    }
    *faults = check.faults();
    return check.lines();
  }
  // A DVR row at ip with one free login; its ID.
  static std::int32_t AddDvrRow(const QString& ip, bool withLogin = true) {
    // The callers have initialized host.db before this. The row's ip has to equal the address of
    // the DVR section that names the returned ID, or the check reports the difference as a fault.
    DatabaseAdministration database(QStringLiteral("sqlite:host.db"));
    const std::int32_t id = database.AddDvr(ip, QStringLiteral("DVR at ") + ip, QString());
    if (withLogin) database.AddUser(id, QStringLiteral("operator1"), QStringLiteral("enc:x"));
    return id;
  }
  // A sound configuration: key file, database and a reachable DVR, with workstations on listenAddress.
  QByteArray soundConfiguration(quint16 dvrPort, const QByteArray& listenAddress = "127.0.0.1") {
    // Key file and database must exist before the text is put together, because AddDvrRow inserts
    // its row while the return expression is evaluated. In a new database that row has ID 1, so
    // the text ends in config_key=1, which the cases in FindsWhatStopsASite replace and quote.
    KeyFile::Create(pathOf(QStringLiteral("vistrand.key")));
    DatabaseAdministration::InitializeDatabase(QStringLiteral("sqlite:host.db"));
    return "[database]\nconnection=sqlite:host.db\nkey_file=" +
           pathOf(QStringLiteral("vistrand.key")).toUtf8() +
           "\n[workstations]\nlisten_address=" + listenAddress + "\n" +
           DvrSection("lobby", 1, dvrPort, lobbyListen_.port(), AddDvrRow(QStringLiteral("127.0.0.1")));
  }
  // Listen ports for the DVR sections. Reserving a port does not keep others from listening on it:
  // a sound check must be able to listen there, and AListenPortInUseIsAFault occupies lobbyListen_
  // with a server of its own.
  test::ReservedPort lobbyListen_;
  test::ReservedPort yardListen_;
};

// One unreachable DVR must not hide the state of the other, and must count as exactly one fault.
// The same configuration is then checked again with other login procedures in the database, which
// changes the lease line only from OK to WARN.
TEST_F(ConfigurationCheckTest, ReachableAndRefusedDvrsAreReportedEach) {
  QTcpServer dvr;
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  KeyFile::Create(pathOf(QStringLiteral("vistrand.key")));
  DatabaseAdministration::InitializeDatabase(QStringLiteral("sqlite:host.db"));
  const QByteArray config =
      "[database]\nconnection=sqlite:host.db\nkey_file=" + pathOf(QStringLiteral("vistrand.key")).toUtf8() +
      "\n" + DvrSection("lobby", 1, dvr.serverPort(), lobbyListen_.port(), AddDvrRow("127.0.0.1")) +
      DvrSection("yard", 2, ClosedPort(), yardListen_.port(), AddDvrRow("127.0.0.2"), "127.0.0.2");
  int faults = 0;
  const QString lines = check(config, &faults).join(u'\n');
  EXPECT_EQ(faults, 1) << lines.toStdString();
  EXPECT_TRUE(lines.contains(
      QStringLiteral("OK    [dvr.lobby] DVR lobby at 127.0.0.1:%1: reachable").arg(dvr.serverPort())))
      << lines.toStdString();
  // Matched in two parts because the port ClosedPort() chose, which may stand between them, is not
  // kept.
  EXPECT_TRUE(lines.contains(QStringLiteral("FAULT [dvr.yard] DVR yard at 127.0.0.2")) &&
              lines.contains(QStringLiteral("connection refused")))
      << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("OK    [database] key_file:"))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("OK    [database] connection:"))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("OK    [database] key_file: holds a key")))
      << lines.toStdString();
  EXPECT_TRUE(
      lines.contains(QStringLiteral("OK    [database] login leases: the login procedures declare them")))
      << lines.toStdString();

  // The host product's own login procedures: leases off, said with what it means after a crash.
  sqlite3* host = nullptr;
  ASSERT_EQ(sqlite3_open(pathOf(QStringLiteral("host.db")).toUtf8().constData(), &host), SQLITE_OK);
  // Both procedures are replaced by bodies that know only the taken flag, with no lease column or
  // lease parameter. The configuration text stays the same, so the warning in the second run comes
  // from the database alone.
  ASSERT_EQ(
      sqlite3_exec(host,
                   "DELETE FROM procedures WHERE name IN ('usp_DVR_Tarsen_Users_Select', "
                   "'usp_DVR_Tarsen_Users_Update');"
                   "INSERT INTO procedures (name, cmd_index, body) VALUES ('usp_DVR_Tarsen_Users_Select', 9, "
                   "'SELECT user_name AS UserName, password AS Password FROM dvr_tarsen_users "
                   "WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND taken = 0'), "
                   "('usp_DVR_Tarsen_Users_Update', 1, 'UPDATE dvr_tarsen_users SET taken = 0 "
                   "WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND user_name = @UserName');",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(host);
  const QString off = check(config, &faults).join(u'\n');
  EXPECT_TRUE(
      off.contains(QStringLiteral("WARN  [database] login leases off: the host database's login "
                                  "procedures declare no leases")))
      << off.toStdString();
  EXPECT_TRUE(off.contains(QStringLiteral("a login stays taken until `vistrand db release-user`")))
      << off.toStdString();
  // What was found out about the login procedures is remembered beyond the check, so it is
  // forgotten here before another test uses a database whose procedures do declare leases.
  ForgetLoginPoolCapabilities();  // the check ran in this process
}

// What stops a site although the file itself is sound: each a case of its own.
TEST_F(ConfigurationCheckTest, FindsWhatStopsASite) {
  // One reachable DVR serves all cases, so that the connection adds no fault to the counts
  // expected below.
  QTcpServer dvr;
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
  const QFile::Permissions everyone = ownerOnly | QFile::ReadGroup | QFile::ReadOther;
  // The ASSERT leaves only this lambda, not the test, so a database that cannot be opened shows as
  // a failure here and the case still runs. The error text is read before sqlite3_close, as it
  // belongs to the open handle.
  const auto sql = [this](const char* statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(pathOf(QStringLiteral("host.db")).toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  // breakIt either edits the configuration text it is given or changes the database, the secret or
  // the key file behind it. line is a part of the expected output, often only its start, and
  // faults the exact count: a WARN line leaves it at 0.
  const struct {
    const char* what;
    std::function<void(QByteArray&)> breakIt;
    int faults;
    const char* line;
  } cases[] = {
      {"sound", [](QByteArray&) {}, 0,
       "OK    [dvr.lobby] config_key: DVR row 1 at 127.0.0.1, 1 login(s), 1 free"},
      {"a config_key the database does not hold",
       [](QByteArray& c) { c.replace("config_key=1", "config_key=7"); }, 1,
       "FAULT [dvr.lobby] config_key: the host database holds no DVR row 7: add it (vistrand db add-dvr)"},
      {"an address that is not the row's IP",
       [&](QByteArray&) { sql("UPDATE dvr_config SET ip = '10.1.2.3'"); }, 1,
       "FAULT [dvr.lobby] address: 127.0.0.1 is not the IP of DVR row 1 (10.1.2.3)"},
      {"no login", [&](QByteArray&) { sql("DELETE FROM dvr_tarsen_users"); }, 1,
       "FAULT [dvr.lobby] config_key: DVR row 1 has no login"},
      {"every login taken",
       [&](QByteArray&) {
         // The lease was renewed just now and runs 30 seconds, so it is still valid when the check
         // reads it. The holder is the name the warning gives in brackets. Other hosts' use of the
         // logins is no error of the configuration, hence 0 faults.
         sql("UPDATE dvr_tarsen_users SET taken = 1, holder = 'standby-host', lease_renewed = "
             "datetime('now'), lease_seconds = 30");
       },
       0, "WARN  [dvr.lobby] config_key: every login of DVR row 1 is taken (by standby-host)"},
      {"a 5-byte secret", [this](QByteArray&) { writeFile(QStringLiteral("secret"), "12345"); }, 1,
       "FAULT [workstations] secret_file: the secret file"},
      {"a secret others may read",
       [&](QByteArray&) { QFile::setPermissions(pathOf(QStringLiteral("secret")), everyone); }, 1,
       "FAULT [workstations] secret_file: the file"},
      {"a key others may read",
       [&](QByteArray&) { QFile::setPermissions(pathOf(QStringLiteral("vistrand.key")), everyone); }, 1,
       "FAULT [database] key_file: the file"},
  };
  // Each case starts from a sound configuration and breaks one thing in it, so that a count above
  // 1 shows a fault the case did not intend.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the next row would not get ID 1, which the config_key replacement and the
    // expected lines depend on. The key file goes too, so that no case inherits its permissions.
    QFile::remove(pathOf(QStringLiteral("host.db")));
    QFile::remove(pathOf(QStringLiteral("vistrand.key")));
    QByteArray config = soundConfiguration(dvr.serverPort());
    // The key is inserted straight after the section's header, which keeps it inside
    // [workstations] whatever follows. The relative name is that of the file written into the
    // program folder next.
    config.replace("[workstations]\n", "[workstations]\nsecret_file=secret\n");
    writeFile(QStringLiteral("secret"), QByteArray(40, 's'));
    QFile::setPermissions(pathOf(QStringLiteral("secret")), ownerOnly);
    // Comes after the sound secret is written and its permissions are set, because two cases work
    // on that very file: one shortens it to 5 bytes, the other opens it to group and others.
    c.breakIt(config);
    int faults = 0;
    const QString lines = check(config, &faults).join(u'\n');
    EXPECT_EQ(faults, c.faults) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QString::fromLatin1(c.line))) << lines.toStdString();
  }
}

// --connect logs in once with a free login and gives it back, and says which of the ways a log-in
// fails it met, with what to do.
TEST_F(ConfigurationCheckTest, ConnectTellsTheWaysALogInFailsApart) {
  // The name, user and password that the sound case needs on the DVR's side. The loop puts the
  // same user and password into the host database, and each failing case makes the two sides
  // differ or keeps the DVR from answering.
  DvrSimulatorSettings settings;
  settings.logicalName = QStringLiteral("Vistrand-1");
  settings.users = {{QStringLiteral("operator1"), QStringLiteral("lobby-pass")}};
  // line may hold %1 for the simulator's port, which is known only once the simulator listens. The
  // two lines without it are matched as they stand.
  const struct {
    const char* what;
    std::function<void(DvrSimulator&, QByteArray&)> breakIt;
    const char* line;
  } cases[] = {
      {"sound", [](DvrSimulator&, QByteArray&) {},
       "OK    [dvr.lobby] DVR lobby at 127.0.0.1:%1: logged in as "
       "operator1, login given back"},
      {"connection refused", [](DvrSimulator& dvr, QByteArray&) { dvr.stopListening(); },
       "FAULT [dvr.lobby] DVR lobby at 127.0.0.1:%1: connection refused; nothing listens on 127.0.0.1:%1"},
      {"no answer", [](DvrSimulator& dvr, QByteArray&) { dvr.faults().silent = true; },
       "FAULT [dvr.lobby] DVR lobby at 127.0.0.1:%1: no answer to the log-in within 500 ms"},
      {"a name the DVR does not know",
       [](DvrSimulator& dvr, QByteArray&) { dvr.settings().logicalName = QStringLiteral("Lobby"); },
       "UNABLE TO FIND SERVER; the DVR does not know the name Vistrand-1: set its logical name to "
       "Vistrand-1"},
      {"log-in refused",
       [](DvrSimulator& dvr, QByteArray&) {
         // Changes the password at the DVR only. The database still holds lobby-pass, so
         // decrypting works and it is the DVR that turns the log-in down.
         dvr.settings().users[QStringLiteral("operator1")] = QStringLiteral("changed-at-the-dvr");
       },
       "CONNECTED BUT LOG IN FAILED; the DVR refused the log-in of operator1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(pathOf(QStringLiteral("host.db")));
    QFile::remove(pathOf(QStringLiteral("vistrand.key")));
    // A new simulator for each case, since the cases change its settings and fault switches or
    // stop it for good.
    DvrSimulator dvr(settings);
    ASSERT_TRUE(dvr.listen(0));
    KeyFile::Create(pathOf(QStringLiteral("vistrand.key")));
    DatabaseAdministration::InitializeDatabase(QStringLiteral("sqlite:host.db"));
    DatabaseAdministration database(QStringLiteral("sqlite:host.db"));
    const std::int32_t row = database.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Lobby"), QString());
    // Encrypted with the key file the configuration names: the check has to decrypt this value to
    // log in, so a password under another key would fail before the DVR is asked.
    database.AddUser(
        row, QStringLiteral("operator1"),
        EncryptionObject(pathOf(QStringLiteral("vistrand.key"))).Encrypt(QStringLiteral("lobby-pass")));
    QByteArray config =
        "[database]\nconnection=sqlite:host.db\nkey_file=" + pathOf(QStringLiteral("vistrand.key")).toUtf8() +
        "\n" + DvrSection("lobby", 1, dvr.port(), lobbyListen_.port(), row);
    // The port is already part of the text here, so stopListening() leaves a configuration that
    // points at a port where nobody answers.
    c.breakIt(dvr, config);
    int faults = 0;
    // The silent case waits out the whole time limit, so it is kept to 500 ms; the expected line
    // quotes that number.
    const QString lines = check(config, &faults, true, 500).join(u'\n');
    EXPECT_EQ(faults, QByteArray(c.what) == "sound" ? 0 : 1) << lines.toStdString();
    QString line = QString::fromLatin1(c.line);
    // Called only when there is a marker, because QString::arg prints a warning when it finds
    // none. One call fills both %1 of the refused case.
    if (line.contains(QStringLiteral("%1"))) line = line.arg(dvr.port());
    EXPECT_TRUE(lines.contains(line)) << lines.toStdString();
    // Holds for the failing cases as well: whichever way the log-in ends, the login the check took
    // must be free again, or a check would use up the site's logins.
    EXPECT_TRUE(database.Listing().join(u'\n').contains(QStringLiteral("login operator1: free")))
        << database.Listing().join(u'\n').toStdString();
    // The decrypted password must not appear in the output, also not in the text of a refused
    // log-in.
    EXPECT_FALSE(lines.contains(QStringLiteral("lobby-pass")));
  }
}

// A site with more workstation slots than the descriptor limit allows is warned about.
TEST_F(ConfigurationCheckTest, TooFewDescriptorsForTheSiteAreWarnedAbout) {
  // The figures belong to the configuration with one DVR: 66 descriptors as such, 146 with every
  // workstation slot taken. A limit of 120 lies between the two, so the site can start but not
  // fill all its slots, which is a warning and no fault.
  QTcpServer dvr;
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  const QByteArray config = soundConfiguration(dvr.serverPort());
  int faults = 0;
  // Runs under the limit the test process was given, which must be 146 or more for the OK line.
  EXPECT_TRUE(check(config, &faults)
                  .join(u'\n')
                  .contains(QStringLiteral("OK    descriptors: the site needs 66 "
                                           "descriptors, 146 with every")));
  struct rlimit saved = {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Only the soft limit is lowered. The hard limit stays as it was, since a process without
  // privileges may raise its soft limit again only up to the hard one.
  struct rlimit lowered = saved;
  lowered.rlim_cur = 120;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  // The limit is put back right after this run and before the expectations, so a failing
  // expectation cannot leave the lowered limit to the tests that follow.
  const QString lines = check(config, &faults).join(u'\n');
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(faults, 0) << lines.toStdString();
  EXPECT_TRUE(
      lines.contains(QStringLiteral("WARN  descriptors: the site needs 66 descriptors, 146 with every "
                                    "workstation slot taken; the limit here is 120")))
      << lines.toStdString();
}

// A fault does not end the check: entries missing from the text, a key file and a database with
// the wrong content and a file that does not exist are all reported in one run.
TEST_F(ConfigurationCheckTest, ValidationFaultsAndMissingFilesAreCounted) {
  writeFile(QStringLiteral("not-a-database.db"), "plain text");
  writeFile(QStringLiteral("garbage.key"), "not a key");
  const QByteArray config =
      "[database]\nconnection=sqlite:not-a-database.db\nkey_file=garbage.key\n"
      "[time_zones]\nsource=registry_export\nregistry_export_file=/nonexistent/zones.reg\n"
      "[dvr.lobby]\naddress=127.0.0.1\n";
  int faults = 0;
  const QString lines = check(config, &faults).join(u'\n');
  // A lower bound, 5 + 1 + 1 + 1 = 8, so one more line about the same broken entries does not fail
  // the test.
  EXPECT_GE(faults, 8) << lines.toStdString();  // five missing entries, key, zones and database
  EXPECT_TRUE(lines.contains(QStringLiteral("FAULT [dvr.lobby] command_port: missing")));
  EXPECT_TRUE(lines.contains(QStringLiteral(
      "FAULT [time_zones] registry_export_file: /nonexistent/zones.reg is not a readable file")));
  EXPECT_TRUE(lines.contains(QStringLiteral("FAULT [database] key_file: "))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("FAULT [database] connection: "))) << lines.toStdString();
}

// Several servers in the connection string: only with target_session_attrs=read-write (or primary)
// does each connection keep the one that takes writes.
TEST_F(ConfigurationCheckTest, SeveralDatabaseServersWithoutReadWriteAreWarnedAbout) {
  // Reserved but not listened on, so that opening the database fails quickly at both servers.
  const test::ReservedPort first, second;
  const struct {
    const char* attributes;
    const char* line;
  } cases[] = {
      {"",
       "WARN  [database] connection: 2 servers without target_session_attrs=read-write: a connection "
       "may land on a standby, which refuses every write for as long as the connection lasts"},
      {" target_session_attrs=read-write",
       "OK    [database] connection: 2 servers, each connection keeps the one that takes writes "
       "(target_session_attrs=read-write)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const QByteArray config = QStringLiteral(
                                  "[database]\nconnection=\"host=127.0.0.1,127.0.0.1 port=%1,%2 "
                                  "dbname=vistrand user=vistrand%3\"\n")
                                  .arg(first.port())
                                  .arg(second.port())
                                  .arg(QString::fromLatin1(c.attributes))
                                  .toUtf8();
    int faults = 0;
    // Kept as a list here: QStringList::contains compares whole lines, so the server line must
    // match in full, where the joined text of other tests would accept any part of it.
    const QStringList lines = check(config, &faults);
    EXPECT_TRUE(lines.contains(QString::fromLatin1(c.line))) << lines.join(u'\n').toStdString();
    // Neither server answers: the open is the fault it always is.
    EXPECT_FALSE(lines.filter(QStringLiteral("FAULT [database] connection: ")).isEmpty());
  }
}

// Checks the same configuration twice, first with the port free and then with it occupied, so the
// one fault can only come from the port.
TEST_F(ConfigurationCheckTest, AListenPortInUseIsAFault) {
  QTcpServer dvr;
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  const QByteArray config = soundConfiguration(dvr.serverPort());
  int faults = 0;
  QString lines = check(config, &faults).join(u'\n');
  EXPECT_EQ(faults, 0) << lines.toStdString();
  EXPECT_TRUE(lines.contains(
      QStringLiteral("OK    [dvr.lobby] listen_port: workstations can be served on 127.0.0.1:%1")
          .arg(lobbyListen_.port())))
      << lines.toStdString();

  // That this server can listen also shows that the first check let go of the port after trying
  // it.
  QTcpServer other;  // another program (or a running service) on the port
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, lobbyListen_.port()));
  lines = check(config, &faults).join(u'\n');
  EXPECT_EQ(faults, 1) << lines.toStdString();
  // The expected part ends at the comma, since what follows is the reason and may differ between
  // systems.
  EXPECT_TRUE(lines.contains(QStringLiteral("FAULT [dvr.lobby] listen_port: cannot listen on 127.0.0.1:%1, ")
                                 .arg(lobbyListen_.port())))
      << lines.toStdString();
}

TEST_F(ConfigurationCheckTest, AMetricsPortInUseIsAFault) {
  QTcpServer dvr;
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  test::ReservedPort metricsPort;
  // A section of its own may follow the DVR section at the end of the text. It sets no address,
  // and the lines below expect the metrics on 127.0.0.1.
  const QByteArray config = soundConfiguration(dvr.serverPort()) +
                            "[metrics]\nport=" + QByteArray::number(metricsPort.port()) + "\n";
  int faults = 0;
  QString lines = check(config, &faults).join(u'\n');
  EXPECT_EQ(faults, 0) << lines.toStdString();
  EXPECT_TRUE(lines.contains(
      QStringLiteral("OK    [metrics] port: metrics can be served on 127.0.0.1:%1").arg(metricsPort.port())))
      << lines.toStdString();

  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, metricsPort.port()));
  lines = check(config, &faults).join(u'\n');
  EXPECT_EQ(faults, 1) << lines.toStdString();
  EXPECT_TRUE(lines.contains(
      QStringLiteral("FAULT [metrics] port: cannot listen on 127.0.0.1:%1, ").arg(metricsPort.port())))
      << lines.toStdString();
}

// A token file must hold at least 32 bytes and be closed to other users. Either failing alone is
// one fault.
TEST_F(ConfigurationCheckTest, AMetricsTokenAnAttackerCouldGuessOrReadIsAFault) {
  QTcpServer dvr;
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  test::ReservedPort metricsPort;
  const QByteArray config = soundConfiguration(dvr.serverPort()) +
                            "[metrics]\nport=" + QByteArray::number(metricsPort.port()) +
                            "\ntoken_file=metrics.token\n";
  const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
  // 31 bytes is the longest token still refused. The last case has a token long enough, so its
  // fault comes from the permissions alone: 0644 is owner read and write plus read for group and
  // others.
  const struct {
    const char* what;
    QByteArray token;
    QFile::Permissions permissions;
    const char* line;
  } cases[] = {
      {"sound", QByteArray(40, 'k'), ownerOnly,
       "OK    [metrics] token_file: holds a token of 32 bytes or more"},
      {"15 bytes", QByteArray(15, 'k'), ownerOnly, "FAULT [metrics] token_file: the token file"},
      {"31 bytes", QByteArray(31, 'k'), ownerOnly, "holds fewer than 32 bytes"},
      {"0644", QByteArray(40, 'k'), ownerOnly | QFile::ReadGroup | QFile::ReadOther,
       "may be read or changed by other users"},
  };
  for (const auto& c : cases) {
    writeFile(QStringLiteral("metrics.token"), c.token);
    // Set in each case after writing, so the mode never depends on what the case before left on
    // the file.
    QFile::setPermissions(pathOf(QStringLiteral("metrics.token")), c.permissions);
    int faults = 0;
    const QString lines = check(config, &faults).join(u'\n');
    // No fault only if both conditions hold: 40 bytes with owner-only gives 0, 31 bytes with
    // owner-only gives 1, and 40 bytes with 0644 gives 1.
    EXPECT_EQ(faults, c.permissions == ownerOnly && c.token.size() >= 32 ? 0 : 1) << c.what;
    EXPECT_TRUE(lines.contains(QString::fromLatin1(c.line))) << c.what << ": " << lines.toStdString();
  }
}

TEST_F(ConfigurationCheckTest, AListenAddressNothingCanListenOnIsAFault) {
  QTcpServer dvr;
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  // The two addresses fail at different points. The first is refused for its form and reported
  // once for [workstations]; the second is a proper address, so the fault appears only when the
  // DVR's port is tried on it.
  const struct {
    const char* address;
    const char* fault;
  } cases[] = {
      {"::ffff:127.0.0.1",
       "FAULT [workstations] listen_address: \"::ffff:127.0.0.1\" is an IPv4 address written as IPv6, on "
       "which "
       "nothing can listen; write 127.0.0.1"},
      // TEST-NET-1: an address of no machine here (a secret file, since it is no loopback address).
      {"192.0.2.1", "FAULT [dvr.lobby] listen_port: cannot listen on 192.0.2.1:"},
  };
  writeFile(QStringLiteral("secret"), "0123456789abcdef0123456789abcdef");
  QFile::setPermissions(pathOf(QStringLiteral("secret")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // The text is built once with a marker as the address, so both cases share one DVR row. The
  // marker is filled by QByteArray::replace below.
  const QByteArray config = soundConfiguration(dvr.serverPort(), "%1") + "secret_file=secret\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    QByteArray text = config;
    text.replace("%1", c.address);
    int faults = 0;
    const QString lines = check(text, &faults).join(u'\n');
    // A lower bound, because an address that nothing can listen on may bring further faults for
    // the ports that use it.
    EXPECT_GE(faults, 1) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QString::fromUtf8(c.fault))) << lines.toStdString();
  }
}

// ListenFault returns nothing when the address and port can be listened on, and otherwise the
// reason as text. The address cases use a free port, so the fault there is the address's own.
TEST(ListenFaultTest, SaysWhyNothingCanListen) {
  test::ReservedPort free;
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  EXPECT_EQ(ListenFault(QStringLiteral("127.0.0.1"), free.port()), std::nullopt);
  const auto inUse = ListenFault(QStringLiteral("127.0.0.1"), taken.serverPort());
  ASSERT_TRUE(inUse);
  EXPECT_TRUE(inUse->startsWith(QStringLiteral("cannot listen on 127.0.0.1:%1, ").arg(taken.serverPort())))
      << qPrintable(*inUse);
  EXPECT_TRUE(ListenFault(QStringLiteral("::ffff:127.0.0.1"), free.port())) << "run could not listen there";
  // A host name is refused as it stands, even if it could be resolved.
  EXPECT_EQ(ListenFault(QStringLiteral("lobby"), free.port()),
            QStringLiteral("\"lobby\" is not an IP address"));
}

// onTimeout is called by hand before the event loop has run, so the time-out comes first although
// the server is listening. The connection that then completes must not bring a second report.
TEST(TcpReachabilityProbeTest, TimeOutReportsOnceEvenIfTheConnectionComesLater) {
  QTcpServer dvr;
  ASSERT_TRUE(dvr.listen(QHostAddress::LocalHost, 0));
  TcpReachabilityProbe probe;
  QSignalSpy finished(&probe, &TcpReachabilityProbe::finished);
  probe.start(QStringLiteral("127.0.0.1"), dvr.serverPort(), 250);
  probe.onTimeout();
  // Gives the connection its chance to arrive: without running the loop the single report below
  // would prove nothing.
  QCoreApplication::processEvents();
  QTest::qWait(50);
  // Asserted, since the next lines read the first report: argument 0 says whether the DVR was
  // reached, argument 1 is the text, with the limit given to start().
  ASSERT_EQ(finished.size(), 1);
  EXPECT_FALSE(finished.front().at(0).toBool());
  EXPECT_EQ(finished.front().at(1).toString(), QStringLiteral("no answer within 250 ms"));
}

}  // namespace
}  // namespace vistrand::host
