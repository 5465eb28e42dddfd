#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpSocket>
#include <algorithm>
#include <memory>
#include <vector>

#include "client/EventWait.h"
#include "components/socketserver/SocketServerFixture.h"
#include "foundation/Clock.h"
#include "foundation/UnauthenticatedConnections.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;
using ws::WorkstationClient;

const QByteArray kSecret = "correct horse battery staple";

// Attacks on the authentication over real TCP: connections from other
// loopback addresses (127.0.0.2 and up) play the attackers' machines.
class WinSockServerLimitsTest : public SocketServerFixture {
 protected:
  void SetUp() override {
    SocketServerFixture::SetUp();
    SetMonotonicClock([this] { return now; });
  }
  void TearDown() override {
    silent.clear();
    SocketServerFixture::TearDown();
    SetMonotonicClock({});
  }
  bool StartLimited(int maxClients = 64, UnauthenticatedConnections* unauthenticated = nullptr) {
    SocketServerSettings settings;
    settings.unauthenticated = unauthenticated;
    settings.secretFile = WriteSecret(kSecret);
    settings.maxClients = maxClients;
    settings.maxPendingAuthentications = 8;
    settings.maxPendingPerAddress = 3;
    return Start(settings);
  }
  // Opens count connections from address that never answer; true once the server saw them all.
  bool HoldSilent(const char* address, int count, quint16 to = 0) {
    for (int i = 0; i < count; ++i) {
      auto socket = std::make_unique<QTcpSocket>();
      if (!socket->bind(QHostAddress(QString::fromLatin1(address)), 0)) return false;
      socket->connectToHost(QHostAddress::LocalHost, to ? to : port);
      silent.push_back(std::move(socket));
    }
    // Every one is connected and either held or already closed by the server.
    return WaitUntil([&] {
      QCoreApplication::processEvents();
      return std::all_of(silent.begin(), silent.end(), [](const auto& s) {
        return s->state() == QAbstractSocket::ConnectedState ||
               s->state() == QAbstractSocket::UnconnectedState;
      });
    });
  }
  int LinesWith(const QString& part) const {
    int count = 0;
    for (const QString& line : mainLogLines()) count += line.contains(part) ? 1 : 0;
    return count;
  }
  qint64 now = 500000;
  std::vector<std::unique_ptr<QTcpSocket>> silent;
};

TEST_F(WinSockServerLimitsTest, SilentConnectionsFromOneAddressLeaveTheOthersIn) {
  ASSERT_TRUE(StartLimited(2));
  ASSERT_TRUE(HoldSilent("127.0.0.2", 64));
  EXPECT_TRUE(WaitUntil([&] { return server->ClientCount() == 3; })) << server->ClientCount();
  // Two workstations that know the secret still come in, one after the other, every time.
  auto first = Connected(kSecret);
  auto second = Connected(kSecret);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  // The 61 refusals are one line; the minute's summary gives their number.
  EXPECT_EQ(LinesWith(QStringLiteral("3 connections from 127.0.0.2 are waiting to authenticate, refused")),
            1);
  now += 60000;
  server->CloseLateClients();
  EXPECT_TRUE(MainLogHas(
      QStringLiteral("??? ERROR, 60 more refusals in the last minute: authentication limit of 127.0.0.2")));
}

TEST_F(WinSockServerLimitsTest, ConnectionsWaitingToAuthenticateHaveALimitInAll) {
  ASSERT_TRUE(StartLimited());
  for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
    ASSERT_TRUE(HoldSilent(address, 3));
  EXPECT_TRUE(WaitUntil([&] { return server->ClientCount() == 8; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(server->ClientCount(), 8);
  EXPECT_TRUE(MainLogHas(QStringLiteral("8 connections are waiting to authenticate, refused 127.0.0.")));
}

TEST_F(WinSockServerLimitsTest, WaitingConnectionsDoNotTakeTheAuthenticatedClientsPlaces) {
  ASSERT_TRUE(StartLimited(1));
  ASSERT_TRUE(HoldSilent("127.0.0.2", 2));
  auto member = Connected(kSecret);
  ASSERT_TRUE(member);
  // With the one place taken, the next that knows the secret is refused; a silent one may still wait.
  WorkstationClient late(kSecret);
  late.ConnectTo(QHostAddress::LocalHost, port);
  EXPECT_TRUE(WaitUntil([&] { return late.state() == WorkstationClient::State::Disconnected; }));
  EXPECT_TRUE(MainLogHas(QStringLiteral("client limit of 1 reached, refused 127.0.0.1:")));
}

TEST_F(WinSockServerLimitsTest, ClosingBeforeTheAnswerCountsAsAFailure) {
  ASSERT_TRUE(StartLimited());
  for (int i = 0; i < 3; ++i) {
    QTcpSocket quitter;
    quitter.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(WaitUntil([&] { return quitter.bytesAvailable() > 0; }));  // the challenge came
    quitter.abort();
    ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 0; }));
  }
  EXPECT_TRUE(MainLogHas(QStringLiteral(" closed before it answered the challenge, failures=1")));
  // Three failures: the next try within the wait is turned away, even with the secret.
  WorkstationClient good(kSecret);
  good.ConnectTo(QHostAddress::LocalHost, port);
  EXPECT_TRUE(WaitUntil([&] { return good.state() == WorkstationClient::State::Disconnected; }));
  now += 1001;
  EXPECT_TRUE(Connected(kSecret));
}

TEST_F(WinSockServerLimitsTest, AnOverlongAnswerIsToldNKBeforeTheClose) {
  ASSERT_TRUE(StartLimited());
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return client.bytesAvailable() > 0; }));
  client.readAll();
  client.write(
      "\x18"
      "AUTH\x1a" +
      QByteArray(300, 'a') + "\x19");
  QByteArray received;
  ASSERT_TRUE(WaitUntil([&] {
    received += client.readAll();
    return client.state() == QAbstractSocket::UnconnectedState;
  }));
  received += client.readAll();
  EXPECT_EQ(received, QByteArray("\x18"
                                 "AUTH\x1a"
                                 "NK\x19"));
  EXPECT_TRUE(MainLogHas(QStringLiteral("record longer than 256 bytes from Index=1")));
}

TEST_F(WinSockServerLimitsTest, ConnectionsStillToAuthenticateAreCappedAcrossEveryPortOfTheProcess) {
  UnauthenticatedConnections process(4);
  ASSERT_TRUE(StartLimited(64, &process));
  SocketServerSettings otherSettings;
  otherSettings.secretFile = WriteSecret(kSecret);
  otherSettings.unauthenticated = &process;
  ReservedPort otherPort;
  auto other = std::make_shared<WinSockServer>(otherSettings);
  ASSERT_TRUE(
      other->Connect(sink, QStringLiteral("HOST"), otherPort.port(), QStringLiteral("10.1.1.21"), 0, false));
  ASSERT_TRUE(HoldSilent("127.0.0.2", 3, otherPort.port()));
  ASSERT_TRUE(HoldSilent("127.0.0.3", 3));
  EXPECT_TRUE(WaitUntil([&] { return other->ClientCount() + server->ClientCount() == 4; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(server->ClientCount(), 1);
  EXPECT_EQ(process.Count(), 4);
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("4 connections of the process are waiting to authenticate (half its "
                                "descriptor limit), refused 127.0.0.3:")));
  // The silent ones leave at their deadline; the places come back, and one who knows the secret comes in
  // and gives its place back once authenticated.
  now += 5001;
  other->CloseLateClients();
  server->CloseLateClients();
  EXPECT_EQ(process.Count(), 0);
  auto member = Connected(kSecret);
  ASSERT_TRUE(member);
  EXPECT_EQ(process.Count(), 0);
  other->DeviceFormClose();
}

}  // namespace
}  // namespace vistrand::test
