/*
 * Checks the challenge that a server with a shared secret puts to its connections: the right
 * answer lets records through, while a wrong answer, a command sent too early or silence past the
 * deadline ends the connection. A test starts the server with StartWithSecret, connects clients,
 * then looks at the sink, the client count and the main log. The monotonic clock reads the
 * fixture's now, so deadlines and waits pass only when a test adds to it. The HMAC behind the
 * answer is checked separately, without a server.
 */
#include <gtest/gtest.h>

#include "client/EventWait.h"
#include "components/socketserver/ChallengeAuth.h"
#include "components/socketserver/SocketServerFixture.h"
#include "eventloop/SharedTick.h"
#include "foundation/Clock.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;
using ws::WorkstationClient;

const QByteArray kSecret = "correct horse battery staple";

class WinSockServerAuthTest : public SocketServerFixture {
 protected:
  void SetUp() override {
    SocketServerFixture::SetUp();
    SetMonotonicClock([this] { return now; });
  }
  bool StartWithSecret() {
    SocketServerSettings settings;
    // The file ends in CR LF while the clients use the bare secret, so a successful login also
    // shows that the line end is not taken as part of the secret.
    settings.secretFile = WriteSecret(kSecret + "\r\n");
    settings.authDeadlineMs = 3000;
    return Start(settings);
  }
  // A client that answers with the wrong secret, until the server refuses it.
  bool FailOnce() {
    WorkstationClient wrong("not the secret at all");
    wrong.ConnectTo(QHostAddress::LocalHost, port);
    // Refused is the state after a wrong answer. A connection turned away before its challenge
    // ends as Disconnected instead and would not count as a failure here.
    return WaitUntil([&] { return wrong.state() == WorkstationClient::State::Refused; });
  }
  qint64 now = 100000;
};

TEST_F(WinSockServerAuthTest, AnsweredChallengeLetsRecordsThrough) {
  ASSERT_TRUE(StartWithSecret());
  EXPECT_TRUE(server->AuthenticationRequired());
  auto client = Connected(kSecret);
  ASSERT_TRUE(client);
  client->SendRaw(
      "\x18"
      "41\x19");
  ASSERT_TRUE(WaitForEvents(kSocketEventDataArrival, 1));
  // The reply goes to the index that came with the record, which is how the server object
  // addresses the client that asked.
  server->CommandDone(sink->events.first().index, QStringLiteral("41\x1aOK"));
  EXPECT_TRUE(WaitUntil([&] { return client->RecordCount() == 1; }));
}

TEST_F(WinSockServerAuthTest, WrongAnswerIsLoggedWithoutTheSecretAndClosed) {
  ASSERT_TRUE(StartWithSecret());
  ASSERT_TRUE(FailOnce());
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? ERROR, authentication failed, Index=1, RemoteHost=127.0.0.1:")));
  const QString log = mainLogLines().join(u'\n');
  EXPECT_FALSE(log.contains(QString::fromLatin1(kSecret)));
  EXPECT_FALSE(log.contains(QStringLiteral("not the secret")));
  EXPECT_EQ(server->ClientCount(), 0);
  EXPECT_TRUE(sink->events.isEmpty());
}

TEST_F(WinSockServerAuthTest, CommandsBeforeTheAnswerNeverReachTheServerObject) {
  ASSERT_TRUE(StartWithSecret());
  WorkstationClient plain;  // knows no secret: sends a command instead of an answer
  plain.ConnectTo(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return plain.IsConnected() && server->ClientCount() == 1; }));
  plain.SendRaw(
      "\x18"
      "41\x19");
  ASSERT_TRUE(WaitUntil([&] { return !plain.IsConnected(); }));
  EXPECT_TRUE(sink->events.isEmpty());
  EXPECT_TRUE(MainLogHas(QStringLiteral("authentication failed")));
}

TEST_F(WinSockServerAuthTest, RepeatedFailuresFromOneAddressAreSlowedDown) {
  ASSERT_TRUE(StartWithSecret());
  // The clock does not move during these three tries, so all the failures fall at the same instant
  // and the wait they cause is still running for the next one.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(FailOnce());
  // The fourth try within the wait is turned away before any challenge.
  WorkstationClient good(kSecret);
  good.ConnectTo(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return good.state() == WorkstationClient::State::Disconnected; }));
  EXPECT_FALSE(good.IsReady());
  now += 1001;
  auto client = Connected(kSecret);
  EXPECT_TRUE(client);
}

TEST_F(WinSockServerAuthTest, ClientThatNeverAnswersIsClosedAfterTheDeadline) {
  ASSERT_TRUE(StartWithSecret());
  WorkstationClient silent;
  silent.ConnectTo(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 1; }));
  // One millisecond short of the 3000 ms deadline the client must still be there; the step of 1
  // below reaches exactly 3000, which is already late enough to close it.
  now += 2999;
  server->CloseLateClients();
  EXPECT_EQ(server->ClientCount(), 1);
  now += 1;
  server->CloseLateClients();
  EXPECT_EQ(server->ClientCount(), 0);
  EXPECT_TRUE(WaitUntil([&] { return !silent.IsConnected(); }));
  EXPECT_TRUE(MainLogHas(QStringLiteral("did not authenticate within 3000 ms, connection closed")));
}

// The housekeeping of a server without clients rests off its shared tick (ten thousand idle DVR
// servers); a client connecting wakes it, and its deadline still holds at the tick's beats.
TEST_F(WinSockServerAuthTest, AClientOfAnIdleServerIsStillClosedAtItsDeadlineByTheTick) {
  ASSERT_TRUE(StartWithSecret());
  SharedTick& tick = *SharedTick::For(WinSockServer::kHousekeepingMs);
  // Counted while the server is still on the tick. The beat finds no clients and takes its entry
  // off, hence one fewer; the connection below puts it back.
  const std::size_t entries = tick.Entries();
  tick.Beat();
  EXPECT_EQ(tick.Entries(), entries - 1);
  WorkstationClient silent;
  silent.ConnectTo(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 1; }));
  EXPECT_EQ(tick.Entries(), entries);
  // The full 3000 ms have passed, so the next beat closes the client without a direct call to
  // CloseLateClients.
  now += 3000;
  tick.Beat();
  EXPECT_EQ(server->ClientCount(), 0);
  EXPECT_TRUE(MainLogHas(QStringLiteral("did not authenticate within 3000 ms, connection closed")));
  tick.Beat();  // the refusal's summary may still be due: it rests only once that is said
  EXPECT_TRUE(WaitUntil([&] { return !silent.IsConnected(); }));
}

TEST_F(WinSockServerAuthTest, UnauthenticatedClientsGetNoEvents) {
  ASSERT_TRUE(StartWithSecret());
  auto member = Connected(kSecret);
  ASSERT_TRUE(member);
  WorkstationClient stranger;
  stranger.ConnectTo(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 2; }));
  server->SendCommand(
      QStringLiteral("\x18"
                     "44\x1a"
                     "10322\x19"));
  // Waiting for the member's copy first proves that the event went out, so the stranger's empty
  // count is not just a matter of looking too early.
  ASSERT_TRUE(WaitUntil([&] { return member->RecordCount() == 1; }));
  EXPECT_EQ(stranger.RecordCount(), 0);
}

TEST_F(WinSockServerAuthTest, SecretFileThatIsMissingOrShortStopsTheStart) {
  SocketServerSettings settings;
  settings.secretFile = pathOf(QStringLiteral("missing.secret"));
  WinSockServer missing(settings);
  EXPECT_FALSE(missing.Connect(sink, QStringLiteral("HOST"), reservedPort.port(), QString(), 0, false));
  // Five characters and a line end, well below the minimum of 16 bytes.
  settings.secretFile = WriteSecret("short\n");
  WinSockServer shortSecret(settings);
  EXPECT_FALSE(shortSecret.Connect(sink, QStringLiteral("HOST"), reservedPort.port(), QString(), 0, false));
  EXPECT_TRUE(MainLogHas(QStringLiteral("missing.secret cannot be read")));
  EXPECT_TRUE(MainLogHas(QStringLiteral("holds fewer than 16 bytes")));
  EXPECT_FALSE(mainLogLines().join(u'\n').contains(QStringLiteral("short\n")));
}

TEST(ChallengeAuthTest, AnswerIsTheHmacOfTheNonce) {
  // RFC 4231 test case 2.
  const QByteArray mac = ChallengeAnswer("Jefe", "what do ya want for nothing?");
  EXPECT_EQ(mac.toHex(), QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
  EXPECT_TRUE(AnswerMatches(mac, mac));
  // HMAC-SHA-256 gives 32 bytes; a correct answer cut to 31 must not match, so comparing only the
  // bytes received would fail here.
  EXPECT_FALSE(AnswerMatches(mac, mac.left(31)));
  EXPECT_NE(NewChallengeNonce(), NewChallengeNonce());
}

}  // namespace
}  // namespace vistrand::test
