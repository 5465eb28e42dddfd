/*
 * Tests the status command both as a report and as a reader that checks who answers it. The report
 * tests poll until the DVRs have settled, then compare the JSON document, the text lines and the
 * exit status: 0 when all are logged in, 1 when not, 3 when no service runs, 4 when the socket is
 * refused. The remaining tests put a listening impostor or a symbolic link where the service's
 * socket belongs and expect its cheerful answer to be turned down.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "client/EventWait.h"
#include "host/watch/StatusSocketTrust.h"
#include "watch/WatchedSite.h"

namespace vistrand::test {
namespace {

// The DVR of that name in a status document.
QJsonObject Dvr(const QJsonObject& document, const QString& name) {
  for (const QJsonValue& dvr : document.value(u"dvrs").toArray())
    if (dvr.toObject().value(u"name").toString() == name) return dvr.toObject();
  // An empty object makes later lookups give empty strings, so a poll simply goes on while the DVR
  // is not listed yet.
  return {};
}

class StatusCommandTest : public WatchedSite {
 protected:
  // The status document once the service has settled: Lobby logged in, Yard
  // and Gate each retrying after its first failure.
  QJsonObject settledDocument() {
    QJsonObject document;
    ws::WaitUntil(
        [&] {
          // While no service answers, the output does not parse and the document is empty, which
          // counts as not settled.
          document = QJsonDocument::fromJson(status({QStringLiteral("--json")}).out.toUtf8()).object();
          return Dvr(document, u"Lobby"_qs).value(u"state").toString() == u"logged in" &&
                 Dvr(document, u"Yard"_qs).value(u"state").toString() == u"retrying" &&
                 Dvr(document, u"Gate"_qs).value(u"state").toString() == u"retrying";
        },
        30000);
    // After a timeout this is the last document read; the caller's checks then fail and print it.
    return document;
  }
  // The status lines once they show the same: Yard and Gate retry by themselves, so a
  // read may fall inside an attempt ("connecting") however long the document read
  // before it had settled.
  StatusRun settledLines() {
    StatusRun run;
    ws::WaitUntil(
        [&] {
          run = status();
          // The opening bracket after "retrying" belongs to the failure text, so the wait ends on
          // a line that already has a cause.
          return run.out.contains(u"Lobby  127.0.0.1  logged in since") &&
                 run.out.contains(u"Yard  127.0.0.1  retrying (") &&
                 run.out.contains(u"Gate  127.0.0.1  retrying (");
        },
        30000);
    return run;
  }
};

TEST_F(StatusCommandTest, ShowsEachDvrAsItStandsAndExitsByWhetherAllAreLoggedIn) {
  build(kAllThree);
  startService();
  ASSERT_TRUE(serviceSaid(QStringLiteral("3 of 3 DVR(s) started"), 30000)) << serviceOutput().toStdString();
  const QJsonObject document = settledDocument();
  // Checked first, since the lookups by name below would give empty objects for missing DVRs.
  ASSERT_EQ(document.value(u"dvrs").toArray().size(), 3) << QJsonDocument(document).toJson().toStdString();

  const QJsonObject lobby = Dvr(document, u"Lobby"_qs);
  EXPECT_EQ(lobby.value(u"address").toString(), u"127.0.0.1");
  EXPECT_EQ(lobby.value(u"login").toString(), u"operator0");
  EXPECT_FALSE(lobby.value(u"login_holder").toString().isEmpty());
  // JSON has one number type, so a whole number of seconds counts as a double too.
  EXPECT_TRUE(lobby.value(u"last_text_age_seconds").isDouble());
  // Null and absent differ here: the field has to be present and null, as a logged-in DVR has no
  // attempt to wait for.
  EXPECT_TRUE(lobby.value(u"next_attempt").isNull());

  const QJsonObject yard = Dvr(document, u"Yard"_qs);
  // The two DVRs fail at different stages: Yard finds no server, while Gate connects and is turned
  // away at the login.
  EXPECT_EQ(yard.value(u"failure").toString(), u"UNABLE TO FIND SERVER");
  const QJsonObject gate = Dvr(document, u"Gate"_qs);
  EXPECT_EQ(gate.value(u"failure").toString(), u"CONNECTED BUT LOG IN FAILED");
  for (const QJsonObject& retrying : {yard, gate}) {
    const QDateTime next = QDateTime::fromString(retrying.value(u"next_attempt").toString(), Qt::ISODate);
    const QDateTime since = QDateTime::fromString(retrying.value(u"since").toString(), Qt::ISODate);
    ASSERT_TRUE(next.isValid() && since.isValid()) << QJsonDocument(retrying).toJson().toStdString();
    // The second of slack allows for times in whole seconds: if both read 12:00:05, the attempt
    // still lies after 12:00:04.
    EXPECT_GT(next, since.addSecs(-1));  // the next attempt lies after the failure
  }
  EXPECT_EQ(document.value(u"host_database").toObject().value(u"state").toString(), u"connected");
  // The default of -1 keeps a missing depth from passing as 0.
  EXPECT_EQ(document.value(u"outbox").toObject().value(u"depth").toInt(-1), 0);

  // The lines say the same, one per DVR, and the exit status tells a script that not all are logged in.
  const StatusRun lines = settledLines();
  EXPECT_EQ(lines.exitCode, 1) << lines.err.toStdString();
  const QStringList text = lines.out.split(u'\n', Qt::SkipEmptyParts);
  // Three DVR lines, then outbox, journal, host database, its file and hosts: indexes 3 to 7 below
  // rely on this order, while the DVR lines are found by content.
  ASSERT_EQ(text.size(), 8) << lines.out.toStdString();
  // This host's share: alone on its database, all three DVRs.
  EXPECT_EQ(text.filter(QRegularExpression(u"^hosts: .* of its 3 DVR\\(s\\)"_qs)).size(), 1)
      << lines.out.toStdString();
  EXPECT_EQ(text.filter(u"Lobby  127.0.0.1  logged in since"_qs).size(), 1) << lines.out.toStdString();
  EXPECT_EQ(text.filter(u"Yard  127.0.0.1  retrying (UNABLE TO FIND SERVER), next attempt"_qs).size(), 1);
  EXPECT_EQ(text.filter(u"Gate  127.0.0.1  retrying (CONNECTED BUT LOG IN FAILED), next attempt"_qs).size(),
            1);
  EXPECT_TRUE(text[3].startsWith(u"outbox: 0 rows waiting")) << text[3].toStdString();
  EXPECT_EQ(text[4], u"journal: writable, 0 rows held in memory, 0 rows lost");
  EXPECT_TRUE(text[5].startsWith(u"host database: connected")) << text[5].toStdString();
  // An SQLite host database is a file: status names it.
  EXPECT_TRUE(text[6].startsWith(u"host database file: "_qs +
                                 QFileInfo(pathOf(u"host.db"_qs)).absoluteFilePath() + u" since "_qs))
      << text[6].toStdString();
  EXPECT_TRUE(text[7].startsWith(u"hosts: "_qs)) << text[7].toStdString();

  // The socket is the service user's alone.
  const QFileInfo socket(pathOf(QStringLiteral("vistrand-status.sock")));
  // Masks the group and other bits; the owner's own are not judged.
  EXPECT_EQ(
      socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
      QFile::Permissions());

  // Another user is refused by the socket, and told so: the service runs.
  if (geteuid() == 0 && QFileInfo::exists(QStringLiteral("/usr/sbin/runuser"))) {
    QProcess stranger;
    stranger.setProcessEnvironment(environment());
    stranger.start(QStringLiteral("/usr/sbin/runuser"),
                   {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                    QStringLiteral(VISTRAND_PROGRAM), QStringLiteral("status")});
    ASSERT_TRUE(stranger.waitForFinished(20000));
    const QString said = QString::fromUtf8(stranger.readAllStandardError());
    // The comparison heeds case: the system's "Permission denied" means nobody could not run the
    // program, while the program's own message begins with a small p and is checked below.
    if (!said.contains(u"Permission denied") &&
        !said.contains(u"cannot execute")) {  // a build nobody can run
      // 4 and not 3: a service that may not be read is told apart from one that is not running.
      EXPECT_EQ(stranger.exitCode(), 4) << said.toStdString();
      EXPECT_TRUE(said.contains(u"vistrand: permission denied: run as the service user"))
          << said.toStdString();
    }
  }

  stopService();
  // The same command after an orderly stop has to change its answer to 3.
  const StatusRun gone = status();
  EXPECT_EQ(gone.exitCode, 3) << gone.err.toStdString();
  EXPECT_TRUE(gone.err.contains(u"vistrand: not running: no running service answers"))
      << gone.err.toStdString();
}

TEST_F(StatusCommandTest, ExitsZeroWhenEveryDvrIsLoggedIn) {
  build(kLobbyOnly);
  // What a crashed service left behind is no obstacle.
  writeFile(QStringLiteral("vistrand-status.sock"), "left over");
  startService();
  StatusRun run;
  // The result of the wait is dropped; the checks below work on the last run and print its output.
  ws::WaitUntil(
      [&] {
        run = status();
        return run.exitCode == 0;
      },
      30000);
  EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(u"Lobby  127.0.0.1  logged in")) << run.out.toStdString();
}

// An impostor's socket that answers every reader with a document saying all is well.
class ImpostorSocket {
 public:
  explicit ImpostorSocket(const QString& path) {
    // Clears a leftover socket file, on which listen() would fail.
    QLocalServer::removeServer(path);
    // Has to be set before listen(). Open to all users, so that a refusal comes from the reader's
    // own check and not from the file mode.
    server_.setSocketOptions(QLocalServer::WorldAccessOption);
    server_.listen(path);
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      // One signal may stand for several connections, so the queue is emptied. The slot runs from
      // this thread's event loop.
      while (QLocalSocket* reader = server_.nextPendingConnection()) {
        // Believed, this document would make status exit with 0, so the tests can tell trust from
        // refusal by the exit status.
        reader->write(R"({"all_logged_in":true,"dvrs":[]})"
                      "\n");
        // Closes once the written bytes are sent, so the reader sees the whole line and then the
        // end.
        reader->disconnectFromServer();
      }
    });
  }
  bool listening() const { return server_.isListening(); }

 private:
  QLocalServer server_;
};

TEST_F(StatusCommandTest, ASymbolicLinkAtTheSocketPathIsRefusedByRunAndStatus) {
  build(kLobbyOnly);
  ImpostorSocket impostor(pathOf(QStringLiteral("elsewhere.sock")));
  ASSERT_TRUE(impostor.listening());
  // The link leads to a socket that does answer, so a reader that followed it would get the false
  // document.
  ASSERT_TRUE(
      QFile::link(pathOf(QStringLiteral("elsewhere.sock")), pathOf(QStringLiteral("vistrand-status.sock"))));

  // status is tried before the service, with nothing but the link in place; run has to refuse the
  // same path afterwards.
  const StatusRun run = status();
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_TRUE(run.err.contains(u"vistrand-status.sock is a symbolic link this service did not make"))
      << run.err.toStdString();

  startService();
  ASSERT_TRUE(ws::WaitUntil([&] { return service_.state() == QProcess::NotRunning; }, 30000));
  // The refusal ends the service with 1, while status uses 4 for the same link.
  EXPECT_EQ(service_.exitCode(), 1);
  EXPECT_TRUE(serviceOutput().contains(u"the status socket could be spoofed; nothing started"))
      << serviceOutput().toStdString();
}

TEST_F(StatusCommandTest, APeerOfAnotherPidThanTheLocksIsRefused) {
  ImpostorSocket impostor(pathOf(QStringLiteral("peer.sock")));
  QLocalSocket reader;
  // The impostor lives in this process, so the peer's PID on this connection is the test's own.
  reader.connectToServer(pathOf(QStringLiteral("peer.sock")));
  ASSERT_TRUE(reader.waitForConnected(2000));
  // The three calls differ only in the PID expected: the peer's own gives no fault, one above it
  // names a mismatch, and none at all means that nobody holds the lock.
  EXPECT_FALSE(host::StatusPeerFault(reader.socketDescriptor(), ::getpid()).has_value());
  const auto other = host::StatusPeerFault(reader.socketDescriptor(), ::getpid() + 1);
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(other->contains(u"not the service's PID")) << other->toStdString();
  const auto unlocked = host::StatusPeerFault(reader.socketDescriptor(), std::nullopt);
  ASSERT_TRUE(unlocked.has_value());
  EXPECT_TRUE(unlocked->contains(u"no process holds the program folder's lock")) << unlocked->toStdString();
}

TEST_F(StatusCommandTest, AnImpostorOfTheServicesUserIsRefusedWhenNoServiceHoldsTheLock) {
  // At the real socket path and under the same user, so the owner alone cannot give it away; what
  // is lacking is a process that holds the lock.
  ImpostorSocket impostor(pathOf(QStringLiteral("vistrand-status.sock")));
  ASSERT_TRUE(impostor.listening());
  const StatusRun run = status();
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_TRUE(run.err.contains(u"is not the service, refused: the peer is PID")) << run.err.toStdString();
  // Nothing of the false document may reach standard output, where a script would read it.
  EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
}

TEST_F(StatusCommandTest, AnImpostorOfAnotherUserIsRefused) {
  if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
    GTEST_SKIP() << "needs root and runuser to read the status as another user";
  // The program folder and the reader are nobody's; the impostor (this test) is root.
  ASSERT_EQ(::chown(QFile::encodeName(folder()).constData(), 65534, 65534), 0);
  ImpostorSocket impostor(pathOf(QStringLiteral("vistrand-status.sock")));
  QProcess command;
  command.setProcessEnvironment(environment());
  command.start(QStringLiteral("runuser"),
                {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                 QStringLiteral(VISTRAND_PROGRAM), QStringLiteral("status")});
  ASSERT_TRUE(command.waitForStarted());
  // Waits in a way that keeps events running, as the impostor answers from this same thread;
  // waitForFinished() would block it.
  ws::WaitUntil([&] { return command.state() == QProcess::NotRunning; }, 20000);
  const QString err = QString::fromUtf8(command.readAllStandardError());
  // A build that nobody cannot run says nothing about the peer check, so the test is skipped and
  // not failed.
  if (err.contains(u"Permission denied") || err.contains(u"cannot execute"))
    GTEST_SKIP() << "the build is not readable by nobody: " << err.toStdString();
  EXPECT_EQ(command.exitCode(), 4) << err.toStdString();
  EXPECT_TRUE(err.contains(u"is not the service, refused: the peer")) << err.toStdString();
  // Names the impostor's user, root, so the refusal rests on the user as well as on the exit
  // status.
  EXPECT_TRUE(err.contains(u"runs as user 0, not as the service's user")) << err.toStdString();
}

TEST_F(StatusCommandTest, WithoutAServiceSaysNotRunningAndExitsThree) {
  // No service was built or started. Asked for JSON, the command still leaves standard output
  // empty and explains itself on standard error.
  const StatusRun run = status({QStringLiteral("--json")});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_TRUE(run.out.isEmpty());
  EXPECT_TRUE(run.err.contains(u"vistrand: not running")) << run.err.toStdString();
}

}  // namespace
}  // namespace vistrand::test
