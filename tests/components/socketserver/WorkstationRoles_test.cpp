/*
 * Checks a server whose workstations each have a name, a role and a secret in a clients file. The
 * sink answers the records it is given with OK, so an NK must come from the component, which
 * checks the role before it hands a record over. Tests compare replies, delivered records, the
 * main log and the audit log, and move the clock by hand to reach the minute's summary. Faulty
 * clients files are tried both with the reader alone and with a server, which must then not
 * listen.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "client/EventWait.h"
#include "components/socketserver/SocketServerFixture.h"
#include "components/socketserver/WorkstationClients.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;
using ws::WorkstationClient;

const QByteArray kOperatorSecret = "operator-secret-of-alice";
const QByteArray kAdministratorSecret = "administrator-secret-of-bob";

class WorkstationRolesTest : public SocketServerFixture {
 protected:
  void SetUp() override {
    SocketServerFixture::SetUp();
    SetMonotonicClock([this] { return now; });
    // The server object as it answers: every record gets CODE OK.
    sink->onEvent = [this](const RecordingSink::Event& event) {
      if (event.type != kSocketEventDataArrival) return;
      // Cuts the code out of the record: \x18 is dropped, then the text ends at the first \x1a or,
      // when there are no fields, at \x19. Both \"\\x1841\\x19\" and a record 41 with fields give
      // 41.
      const QString code = event.text.mid(1).section(QChar(0x1a), 0, 0).section(QChar(0x19), 0, 0);
      server->CommandDone(event.index, code + QStringLiteral("\x1aOK"));
    };
  }
  void TearDown() override {
    // The clock function reads a member of this fixture, so it must not stay installed once the
    // fixture is gone.
    SetMonotonicClock({});
    SocketServerFixture::TearDown();
  }
  QString WriteClients(const QByteArray& text,
                       QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    writeFile(QStringLiteral("workstations.clients"), text);
    // The permissions are set explicitly because a file that other users may read is refused;
    // relying on the umask could make every start fail.
    QFile::setPermissions(pathOf(QStringLiteral("workstations.clients")), permissions);
    return pathOf(QStringLiteral("workstations.clients"));
  }
  bool StartWithClients() {
    SocketServerSettings settings;
    // The text mixes a comment, a blank line, runs of spaces and a tab between fields, so each
    // start with it also shows that the reader accepts them.
    settings.clientsFile = WriteClients("# name role secret\nalice operator " + kOperatorSecret +
                                        "\n\nbob   administrator\t" + kAdministratorSecret + "\n");
    return Start(settings);
  }
  // Unlike Connected, this returns the client when it was refused too, so the caller has to look
  // at IsReady before using it.
  std::unique_ptr<WorkstationClient> As(const QByteArray& name, const QByteArray& secret) {
    auto client = std::make_unique<WorkstationClient>(secret, name);
    client->ConnectTo(QHostAddress::LocalHost, port);
    WaitUntil([&] { return client->IsReady() || client->state() == WorkstationClient::State::Refused; });
    return client;
  }
  // Sends one record and waits for its reply; the reply's text, or empty.
  static QByteArray Exchange(WorkstationClient& client, const QByteArray& record) {
    // Records left from before are thrown away, so the first one counted below is the answer to
    // this record.
    client.TakeRecords();
    client.SendRaw("\x18" + record + "\x19");
    WaitUntil([&] { return client.RecordCount() > 0; });
    const QList<QByteArray> records = client.TakeRecords();
    // Removes the start and end marks, so that tests compare only the code and its fields.
    return records.isEmpty() ? QByteArray() : records.first().mid(1).chopped(1);
  }
  static QStringList AuditLines() { return linesOf(AuditLogPath()); }
  qint64 now = 100000;
};

TEST_F(WorkstationRolesTest, EachWorkstationAuthenticatesWithItsOwnNameAndSecret) {
  ASSERT_TRUE(StartWithClients());
  EXPECT_TRUE(server->AuthenticationRequired());  // on loopback too
  const struct {
    const char* what;
    QByteArray name, secret;
    bool admitted;
  } cases[] = {
      {"operator", "alice", kOperatorSecret, true},
      {"administrator", "bob", kAdministratorSecret, true},
      {"another's secret", "alice", kAdministratorSecret, false},
      {"a name not in the file", "mallory", kOperatorSecret, false},
      {"no name", "", kOperatorSecret, false},
      {"a name in another case", "ALICE", kOperatorSecret, false},
  };
  // The same secret can pass or fail depending on the name beside it, so the pair has to match,
  // including the case of the name.
  for (const auto& c : cases) {
    now += 10 * 60 * 1000 + 1;  // each case on its own, not slowed by the failures before
    const auto client = As(c.name, c.secret);
    EXPECT_EQ(client->IsReady(), c.admitted) << c.what;
  }
}

TEST_F(WorkstationRolesTest, AnOperatorSendingAdministratorCodesIsAnsweredNkLoggedOnceAMinuteAndAudited) {
  ASSERT_TRUE(StartWithClients());
  const auto alice = As("alice", kOperatorSecret);
  const auto bob = As("bob", kAdministratorSecret);
  ASSERT_TRUE(alice->IsReady() && bob->IsReady());
  // The delivered column tells whether the record reached the sink. Refused commands must get
  // their NK and still leave the sink's count unchanged.
  const struct {
    const char* what;
    WorkstationClient* client;
    QByteArray record;
    QByteArray reply;
    bool delivered;
  } cases[] = {
      {"operator pings", alice.get(), "41", "41\x1aOK", true},
      {"operator raises an alarm", alice.get(),
       "32\x1a"
       "3\x1a"
       "30\x1a"
       "Lobby\x1a"
       "Alice\x1a"
       "Desk 4",
       "32\x1aOK", true},
      {"operator ends the hold", alice.get(), "47", "47\x1aOK", true},
      {"operator repoints the DVR", alice.get(),
       "31\x1a"
       "10.9.9.9\x1a"
       "1\x1a"
       "2",
       "31\x1aNK", false},
      {"operator switches debug", alice.get(),
       "34\x1a"
       "1",
       "34\x1aNK", false},
      {"operator changes the zone", alice.get(),
       "36\x1a"
       "5",
       "36\x1aNK", false},
      {"operator resets", alice.get(), "38", "38\x1aNK", false},
      {"operator sets rates", alice.get(),
       "40\x1a"
       "1\x1a"
       "2",
       "40\x1aNK", false},
      {"operator sends an event", alice.get(),
       "44\x1a"
       "10334",
       "44\x1aNK", false},
      {"administrator repoints the DVR", bob.get(),
       "31\x1a"
       "10.9.9.9\x1a"
       "1\x1a"
       "2",
       "31\x1aOK", true},
      {"administrator resets", bob.get(), "38", "38\x1aOK", true},
  };
  for (const auto& c : cases) {
    const qsizetype before = sink->TextsOf(kSocketEventDataArrival).size();
    EXPECT_EQ(Exchange(*c.client, c.record), c.reply) << c.what;
    EXPECT_EQ(sink->TextsOf(kSocketEventDataArrival).size() - before, c.delivered ? 1 : 0) << c.what;
  }
  // Six refusals of one client: one line now, the rest in the summary a minute later.
  EXPECT_EQ(mainLogLines().filter(u"refused to alice operator"_qs).size(), 1)
      << mainLogLines().join(u'\n').toStdString();
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? ERROR, command 31 refused to alice operator, Index=")));
  // Codes 31, 34, 36, 38, 40 and 44 were refused, six in all. The first was logged at once, which
  // leaves 5 for the summary when the minute is over.
  now += 60000;
  server->CloseLateClients();
  EXPECT_TRUE(MainLogHas(QStringLiteral("5 more refusals in the last minute: commands refused to Index=")))
      << mainLogLines().join(u'\n').toStdString();

  // The audit trail: every command that changes something, refused or carried out; no ping.
  const QStringList audit = AuditLines();
  ASSERT_EQ(audit.size(), 10) << audit.join(u'\n').toStdString();
  EXPECT_TRUE(audit.filter(u"\t41\t"_qs).isEmpty());
  // The fields are separated by tabs, and splitting keeps empty ones, so the count of seven holds
  // even for a command that names nobody.
  const QStringList alarm = audit[0].split(u'\t');
  ASSERT_EQ(alarm.size(), 7) << audit[0].toStdString();
  EXPECT_TRUE(QDateTime::fromString(alarm[0], Qt::ISODateWithMs).isValid()) << alarm[0].toStdString();
  // The address is the one that Start passes to Connect, not the one the clients dial.
  EXPECT_EQ(alarm[1], u"0 10.1.1.20");
  EXPECT_TRUE(alarm[2].startsWith(u"127.0.0.1:")) << alarm[2].toStdString();
  EXPECT_EQ(alarm[3], u"alice operator");
  EXPECT_EQ(alarm[4], u"32");
  EXPECT_EQ(alarm[5], u"OK");
  EXPECT_EQ(alarm[6], u"Alice@Desk 4");  // the names the record gives, beside the identity
  // The closing tab is part of the check: this command gives no names, so the last field is empty
  // but still written.
  EXPECT_TRUE(audit[2].endsWith(u"alice operator\t31\trefused: operator\t")) << audit[2].toStdString();
  EXPECT_TRUE(audit[8].endsWith(u"bob administrator\t31\tOK\t")) << audit[8].toStdString();

  // A grant is audited for the client it goes to.
  server->CommandDone(sink->events.first().index, QStringLiteral("45\x1a"
                                                                 "7\x1a"
                                                                 "B\x1a"
                                                                 "E\x1a"
                                                                 "F"));
  // The first recorded event was Alice's ping, so its index is hers. The reply 45 is audited under
  // her name although she sent no record with that code.
  EXPECT_TRUE(AuditLines().last().endsWith(u"alice operator\t45\tgranted\t"))
      << AuditLines().last().toStdString();
}

TEST_F(WorkstationRolesTest, AClientsFileWithAFaultStartsNoListener) {
  const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
  const struct {
    const char* what;
    QByteArray text;
    QFile::Permissions permissions;
    const char* fault;
  } cases[] = {
      {"readable by all", "alice operator " + kOperatorSecret + "\n",
       ownerOnly | QFile::ReadGroup | QFile::ReadOther, "may be read or changed by other users"},
      {"no role", "alice " + kOperatorSecret + "\n", ownerOnly, "line 1: not NAME ROLE SECRET"},
      {"an unknown role", "alice root " + kOperatorSecret + "\n", ownerOnly,
       "line 1: the role of alice is neither operator nor administrator"},
      {"a short secret", "# x\nalice operator short\n", ownerOnly,
       "line 2: the secret of alice holds fewer than 16"},
      {"a name twice",
       "alice operator " + kOperatorSecret + "\nalice administrator " + kAdministratorSecret + "\n",
       ownerOnly, "line 2: alice is named twice"},
      {"a name with a slash", "a/b operator " + kOperatorSecret + "\n", ownerOnly, "line 1: the name is not"},
      {"a certificate name with a slash", "alice operator certificate:a/b\n", ownerOnly,
       "line 1: the certificate name of alice is not"},
      {"an empty certificate name", "alice operator certificate:\n", ownerOnly,
       "line 1: the certificate name of alice is not"},
      {"a certificate name twice",
       "alice operator certificate:desk-1\nbob administrator certificate:desk-1\n", ownerOnly,
       "line 2: the certificate name desk-1 is given twice"},
      {"nobody", "# nothing\n", ownerOnly, "names no workstation"},
  };
  for (const auto& c : cases) {
    SocketServerSettings settings;
    settings.clientsFile = WriteClients(c.text, c.permissions);
    try {
      // The reader is called directly because Start only returns false, while the thrown Failure
      // carries the wording to compare.
      WorkstationClients::Read(settings.clientsFile);
      // Reached only when Read accepts the file. The failure is recorded without ending the loop,
      // so the other cases still run.
      ADD_FAILURE() << c.what << ": read without a fault";
    } catch (const Failure& failure) {
      EXPECT_TRUE(failure.description().contains(QString::fromLatin1(c.fault)))
          << c.what << ": " << failure.description().toStdString();
      // The message may name the workstation but must not repeat its secret.
      EXPECT_FALSE(failure.description().contains(QString::fromLatin1(kOperatorSecret))) << c.what;
    }
    // Each round replaces the fixture's server with a new one. It exists even when Start returns
    // false, so it can still be asked whether it listens.
    EXPECT_FALSE(Start(settings)) << c.what;
    EXPECT_FALSE(server->IsListening()) << c.what;
  }
}

}  // namespace
}  // namespace vistrand::test
