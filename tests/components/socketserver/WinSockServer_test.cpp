/*
 * Drives the socket component over real loopback connections, without a secret. Bytes from a
 * client must come out of the sink as whole records in order, and replies and events must reach
 * the right clients with the right framing. Other tests cover the limits on record size, client
 * count and unread output, closing from outside or from inside a callback, and settings that must
 * stop the server from listening. Indexes are given in order of connection from 1, so tests that
 * connect two clients address the second as 2.
 */
#include "components/socketserver/WinSockServer.h"

#include <gtest/gtest.h>

#include <QSet>

#include "client/EventWait.h"
#include "com/ComponentFactory.h"
#include "components/socketserver/SocketServerFixture.h"
#include "foundation/LogSwitches.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;
using ws::WorkstationClient;

// A record runs from \x18 to \x19, with \x1a between its fields. The literals are split because a
// hex escape takes in every hex digit that follows: written in one piece, \x18 and 41 would be
// read as a single escape.
const QString kRecord41 = QStringLiteral(
    "\x18"
    "41\x19");
const QString kRecord47 = QStringLiteral(
    "\x18"
    "47\x1a"
    "3\x19");

class WinSockServerTest : public SocketServerFixture {};

TEST_F(WinSockServerTest, SeveralRecordsInOneReadArriveOneByOne) {
  ASSERT_TRUE(Start());
  auto client = Connected();
  ASSERT_TRUE(client);
  // The three records go out in one write, so the server has to cut them apart by their frames and
  // not by how the bytes arrive.
  client->SendRaw((kRecord41 + kRecord47 + kRecord41).toLatin1());
  ASSERT_TRUE(WaitForEvents(kSocketEventDataArrival, 3));
  EXPECT_EQ(sink->TextsOf(kSocketEventDataArrival), (QList<QString>{kRecord41, kRecord47, kRecord41}));
  EXPECT_EQ(sink->events.first().index, 1);
}

TEST_F(WinSockServerTest, RecordSentByteByByteArrivesWhole) {
  ASSERT_TRUE(Start());
  auto client = Connected();
  ASSERT_TRUE(client);
  // Each byte is flushed and followed by 5 ms of event loop, so the server gets a chance to read
  // the record in pieces. The condition can never become true; the wait serves only as a pause.
  for (QChar c : kRecord47) {
    client->SendRaw(QByteArray(1, c.toLatin1()));
    client->socket().flush();
    WaitUntil([] { return false; }, 5);
  }
  ASSERT_TRUE(WaitForEvents(kSocketEventDataArrival, 1));
  EXPECT_EQ(sink->TextsOf(kSocketEventDataArrival), QList<QString>{kRecord47});
}

TEST_F(WinSockServerTest, AReplyLeavesWithinTheCallThatMakesIt) {
  ASSERT_TRUE(Start());
  auto client = Connected();
  ASSERT_TRUE(client);
  // CommandDone takes the text without its frame; the bytes the client receives show that the
  // component adds \x18 and \x19.
  server->CommandDone(1, QStringLiteral("41\x1a"
                                        "OK"));
  // Only the client's own socket is waited on: the component's event loop does not run in between.
  ASSERT_TRUE(client->socket().waitForReadyRead(2000));
  ASSERT_EQ(client->RecordCount(), 1);
  EXPECT_EQ(client->TakeRecords().first(), QByteArray("\x18"
                                                      "41\x1aOK\x19"));
}

TEST_F(WinSockServerTest, EventRecordsOfOnePassLeaveWithTheReplyThatFollowsThemInOrder) {
  ASSERT_TRUE(Start());
  auto client = Connected();
  ASSERT_TRUE(client);
  const QString first = QStringLiteral(
      "\x18"
      "44\x1a"
      "10334\x1a"
      "1\x19");
  const QString second = QStringLiteral(
      "\x18"
      "44\x1a"
      "10312\x1a"
      "1\x19");
  // The two events are not waited for here. They may stay queued until the pass ends, but a reply
  // to the same client must not overtake them, so all three records have to arrive in the order of
  // these calls.
  server->SendCommand(first);
  server->SendCommand(second);
  server->CommandDone(1, QStringLiteral("41\x1a"
                                        "OK"));
  // The component's event loop does not run: the reply takes the events waiting for the pass's end.
  for (int wait = 0; wait < 20 && client->RecordCount() < 3; ++wait) client->socket().waitForReadyRead(100);
  EXPECT_EQ(client->TakeRecords(), (QList<QByteArray>{first.toLatin1(), second.toLatin1(),
                                                      QByteArray("\x18"
                                                                 "41\x1aOK\x19")}));
}

TEST_F(WinSockServerTest, LineEndsAndNoiseBetweenRecordsAreDroppedWithATrace) {
  Switches().DebugFlags = kDebugFlagAllLevels;
  ASSERT_TRUE(Start());
  auto client = Connected();
  ASSERT_TRUE(client);
  // The bytes outside the frames are counted for each gap: the 5 of \"noise\" before the first
  // record and the 2 of a CR LF after a record. Both numbers are looked for in the log below.
  client->SendRaw(("noise" + kRecord41 + "\r\n" + kRecord47 + "\r\n").toLatin1());
  ASSERT_TRUE(WaitForEvents(kSocketEventDataArrival, 2));
  EXPECT_EQ(sink->TextsOf(kSocketEventDataArrival), (QList<QString>{kRecord41, kRecord47}));
  EXPECT_TRUE(WaitUntil([&] { return MainLogHas(QStringLiteral("dropped bytes outside a record=2;")); }));
  EXPECT_TRUE(MainLogHas(QStringLiteral("dropped bytes outside a record=5;")));
}

TEST_F(WinSockServerTest, EightBitTextPassesUnchanged) {
  ASSERT_TRUE(Start());
  auto client = Connected();
  ASSERT_TRUE(client);
  // The bytes e9 and ff lie outside ASCII. Latin-1 maps each byte to one character and back, so
  // the comparison holds only if the component converts that way; decoding as UTF-8 would lose
  // them.
  const QByteArray record = QByteArray(
      "\x18"
      "32\x1a"
      "1\x1a"
      "5\x1a"
      "Caf\xe9 \xff\x19");
  client->SendRaw(record);
  ASSERT_TRUE(WaitForEvents(kSocketEventDataArrival, 1));
  EXPECT_EQ(sink->TextsOf(kSocketEventDataArrival).first().toLatin1(), record);
  server->CommandDone(1, QString::fromLatin1("32\x1a"
                                             "\xe9"));
  ASSERT_TRUE(WaitUntil([&] { return client->RecordCount() == 1; }));
  EXPECT_EQ(client->TakeRecords().first(), QByteArray("\x18"
                                                      "32\x1a"
                                                      "\xe9\x19"));
}

TEST_F(WinSockServerTest, OversizedRecordClosesOnlyThatConnection) {
  SocketServerSettings settings;
  settings.maxRecordBytes = 64;
  ASSERT_TRUE(Start(settings));
  auto greedy = Connected();
  auto modest = Connected();
  ASSERT_TRUE(greedy && modest);
  // 101 bytes without an end mark against a limit of 64: the server must act on the length alone,
  // since the end of this record never comes.
  greedy->SendRaw(QByteArray(1, '\x18') + QByteArray(100, 'x'));
  ASSERT_TRUE(WaitUntil([&] { return !greedy->IsConnected(); }));
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? ERROR, record longer than 64 bytes from Index=1")));
  ASSERT_TRUE(WaitForEvents(kSocketEventClientClosed, 1));
  EXPECT_EQ(sink->events.last().index, 1);
  EXPECT_TRUE(sink->TextsOf(kSocketEventDataArrival).isEmpty());
  modest->SendRaw(kRecord41.toLatin1());
  ASSERT_TRUE(WaitForEvents(kSocketEventDataArrival, 1));
  // The second client's record still arrives under its own index, so closing the first connection
  // left the other untouched.
  EXPECT_EQ(sink->events.last().index, 2);
}

TEST_F(WinSockServerTest, RepliesAreFramedAndGoToTheirClientOnly) {
  ASSERT_TRUE(Start());
  auto first = Connected();
  auto second = Connected();
  ASSERT_TRUE(first && second);
  // Index 2 is the second client, as the connections were made one after the other.
  server->CommandDone(2, QStringLiteral("41\x1aOK"));
  server->CurrentVideoFile(2, QStringLiteral("33\x1aOK\x1a"
                                             "file.avi"));
  server->CommandDone(9, QStringLiteral("41\x1aOK"));  // nobody there: dropped
  ASSERT_TRUE(WaitUntil([&] { return second->RecordCount() == 2; }));
  EXPECT_EQ(second->TakeRecords(), (QList<QByteArray>{"\x18"
                                                      "41\x1aOK\x19",
                                                      "\x18"
                                                      "33\x1aOK\x1a"
                                                      "file.avi\x19"}));
  // Here the wait is expected to time out: 100 ms of event loop pass without a record reaching the
  // first client.
  EXPECT_FALSE(WaitUntil([&] { return first->RecordCount() > 0; }, 100));
}

TEST_F(WinSockServerTest, EventTextGoesToEveryClientAsItIs) {
  ASSERT_TRUE(Start());
  auto first = Connected();
  auto second = Connected();
  ASSERT_TRUE(first && second);
  // Unlike the text for CommandDone, an event carries its own frame, and SendCommand must pass it
  // on without adding another.
  const QString event = QStringLiteral(
      "\x18"
      "44\x1a"
      "10320\x1a"
      "2024/01/02 03:04:05\x19");
  server->SendCommand(event);
  ASSERT_TRUE(WaitUntil([&] { return first->RecordCount() == 1 && second->RecordCount() == 1; }));
  EXPECT_EQ(first->TakeRecords().first(), event.toLatin1());
  EXPECT_EQ(second->TakeRecords().first(), event.toLatin1());
}

TEST_F(WinSockServerTest, ClientLimitRefusesTheSurplusAndIndexesStayUnique) {
  SocketServerSettings settings;
  settings.maxClients = 5;
  ASSERT_TRUE(Start(settings));
  std::vector<std::unique_ptr<WorkstationClient>> clients;
  for (int i = 0; i < 5; ++i) {
    clients.push_back(Connected());
    ASSERT_TRUE(clients.back());
  }
  std::vector<std::unique_ptr<WorkstationClient>> surplus;
  for (int i = 0; i < 3; ++i) {
    // These clients are connected by hand because Connected waits until a client is served and
    // gives null otherwise, while here the refusal itself is what the test waits for.
    surplus.push_back(std::make_unique<WorkstationClient>());
    surplus.back()->ConnectTo(QHostAddress::LocalHost, port);
  }
  ASSERT_TRUE(WaitUntil([&] {
    return std::all_of(surplus.begin(), surplus.end(),
                       [](const auto& c) { return c->state() == WorkstationClient::State::Disconnected; });
  }));
  EXPECT_EQ(server->ClientCount(), 5);
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? ERROR, client limit of 5 reached, refused 127.0.0.1:")));
  const QList<std::int16_t> live = server->ClientIndexes();
  // Compared as a set, so the order in which the server lists its clients does not matter.
  EXPECT_EQ(QSet<std::int16_t>(live.begin(), live.end()), (QSet<std::int16_t>{1, 2, 3, 4, 5}));

  // Position 1 in the vector is the second client, so the close is reported with index 2.
  clients[1]->Disconnect();
  ASSERT_TRUE(WaitForEvents(kSocketEventClientClosed, 1));
  EXPECT_EQ(sink->events.last().index, 2);
  clients[1] = Connected();
  ASSERT_TRUE(clients[1]);
  const QList<std::int16_t> now = server->ClientIndexes();
  // The test does not say which number the newcomer gets, only that five different ones remain and
  // that none is 0.
  EXPECT_EQ(QSet<std::int16_t>(now.begin(), now.end()).size(), 5);
  EXPECT_FALSE(now.contains(0));
}

TEST_F(WinSockServerTest, ClientThatStopsReadingIsDroppedWithoutHoldingUpTheOthers) {
  SocketServerSettings settings;
  settings.outputCapBytes = 256 * 1024;
  ASSERT_TRUE(Start(settings));
  auto stalled = Connected();
  auto reader = Connected();
  ASSERT_TRUE(stalled && reader);
  stalled->StopReading();
  // With its frame an event is 65538 bytes, so four of them unsent, 262152 bytes, are already more
  // than the cap of 262144.
  const QString event = QStringLiteral("\x18") + QString(64 * 1024, u'e') + QStringLiteral("\x19");
  int sent = 0;
  // The system's socket buffers take an unknown amount before anything piles up in the server, so
  // events are sent until the stalled client is dropped, with 2000 as the bound that keeps a
  // failing test from running forever.
  for (; sent < 2000 && server->ClientCount() == 2; ++sent) {
    server->SendCommand(event);
    // The reader is emptied on each turn, so that only the stalled client's output builds up.
    WaitUntil([&] { return reader->RecordCount() > 0; }, 200);
    reader->TakeRecords();
  }
  EXPECT_EQ(server->ClientCount(), 1);
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? ERROR, client Index=1, RemoteHost=127.0.0.1:")));
  EXPECT_TRUE(MainLogHas(QStringLiteral("does not read")));
  server->SendCommand(event);
  EXPECT_TRUE(WaitUntil([&] { return reader->RecordCount() > 0; }));
}

TEST_F(WinSockServerTest, DisconnectInsideARecordDeliversNothingAndIsReported) {
  ASSERT_TRUE(Start());
  auto client = Connected();
  ASSERT_TRUE(client);
  // One complete record and the beginning of another. The first must still be delivered although
  // the connection ends right after it; the open one must never reach the sink.
  client->SendRaw(kRecord41.toLatin1() +
                  "\x18"
                  "47\x1a");
  client->socket().flush();
  client->Disconnect();
  ASSERT_TRUE(WaitForEvents(kSocketEventClientClosed, 1));
  EXPECT_EQ(sink->TextsOf(kSocketEventDataArrival), QList<QString>{kRecord41});
  EXPECT_EQ(sink->TextsOf(kSocketEventClientClosed).first().left(10), QStringLiteral("127.0.0.1:"));
}

TEST_F(WinSockServerTest, DeviceFormCloseStopsListeningAndClosesEveryClient) {
  ASSERT_TRUE(Start());
  auto client = Connected();
  ASSERT_TRUE(client);
  server->DeviceFormClose();
  EXPECT_FALSE(server->IsListening());
  EXPECT_EQ(server->ClientCount(), 0);
  ASSERT_TRUE(WaitUntil([&] { return !client->IsConnected(); }));
  WorkstationClient late;
  late.ConnectTo(QHostAddress::LocalHost, port);
  EXPECT_TRUE(WaitUntil([&] { return late.state() == WorkstationClient::State::Disconnected; }));
  // Clients closed by DeviceFormClose are not reported to the sink, unlike those that leave by
  // themselves.
  EXPECT_TRUE(sink->TextsOf(kSocketEventClientClosed).isEmpty());
}

TEST_F(WinSockServerTest, ComponentDroppedInsideItsOwnCallbackStaysSound) {
  ASSERT_TRUE(Start());
  auto client = Connected();
  ASSERT_TRUE(client);
  // This releases the fixture's reference while the component is still inside Callback, so the
  // component has to stay alive until that call returns and must not touch the sink again
  // afterwards.
  sink->onEvent = [&](const RecordingSink::Event&) {
    server->DeviceFormClose();
    server.reset();  // the host lets go of the component while it is handing over a record
  };
  client->SendRaw((kRecord41 + kRecord47).toLatin1());
  ASSERT_TRUE(WaitForEvents(kSocketEventDataArrival, 1));
  // The second record came in the same write, so it may already have been read when the callback
  // closed the server; it must be discarded all the same.
  EXPECT_FALSE(WaitForEvents(kSocketEventDataArrival, 2, 100));
  EXPECT_FALSE(server);
}

TEST_F(WinSockServerTest, RecordsThatArriveWhileACallbackRunsAnEventLoopFollowInOrderAfterIt) {
  ASSERT_TRUE(Start());
  auto client = Connected();
  ASSERT_TRUE(client);
  // The value -1 means that the callback has not run yet. The first record sets it to 0 or more,
  // which makes the later calls return at once and keeps them from sending further records.
  int nestedRecords = -1;
  sink->onEvent = [&](const RecordingSink::Event&) {
    if (nestedRecords >= 0) return;
    // As a modal box would: the client's next records come while this loop runs.
    client->SendRaw(kRecord47.toLatin1());
    client->socket().flush();
    WaitUntil([] { return false; }, 50);
    // The record being handled is already in the list, so it is subtracted; anything above 0 would
    // be a record delivered inside this callback.
    nestedRecords = int(sink->events.size()) - 1;
    client->SendRaw(kRecord41.toLatin1());
  };
  client->SendRaw(kRecord41.toLatin1());
  ASSERT_TRUE(WaitForEvents(kSocketEventDataArrival, 3));
  EXPECT_EQ(nestedRecords, 0) << "no record is handed over inside the one before";
  EXPECT_EQ(sink->TextsOf(kSocketEventDataArrival), (QList<QString>{kRecord41, kRecord47, kRecord41}));
}

TEST_F(WinSockServerTest, RefusesAPortInUseWithALoggedError) {
  ASSERT_TRUE(Start());
  WinSockServer second;
  // The fixture's server already holds this port, so the second listen has to fail and return
  // false.
  EXPECT_FALSE(second.Connect(sink, QStringLiteral("HOST"), port, QString(), 0, false));
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? MorvaneWinSockServer, clsWinSockServer, Connect() ??? ERROR")));
  EXPECT_TRUE(MainLogHas(QStringLiteral("cannot listen on 127.0.0.1:") + QString::number(port)));
  // Qt would take port 0 as a request for any free port, and workstations would not know where to
  // connect; the component has to refuse it itself.
  EXPECT_FALSE(second.Connect(sink, QStringLiteral("HOST"), 0, QString(), 0, false));
  EXPECT_TRUE(MainLogHas(QStringLiteral("ServerPort=0 is not a port")));
}

TEST_F(WinSockServerTest, OtherAddressThanLoopbackNeedsASecret) {
  SocketServerSettings settings;
  // This address means every network interface, which is allowed only when a secret is configured;
  // the settings here have none.
  settings.listenAddress = QStringLiteral("0.0.0.0");
  WinSockServer open(settings);
  EXPECT_FALSE(open.Connect(sink, QStringLiteral("HOST"), reservedPort.port(), QString(), 0, false));
  EXPECT_FALSE(open.IsListening());
  EXPECT_TRUE(MainLogHas(QStringLiteral("listening on 0.0.0.0 needs a shared secret file, not listening")));
  settings.listenAddress = QStringLiteral("no address");
  WinSockServer bad(settings);
  EXPECT_FALSE(bad.Connect(sink, QStringLiteral("HOST"), reservedPort.port(), QString(), 0, false));
  EXPECT_TRUE(MainLogHas(QStringLiteral("listen address no address is not an address")));
}

TEST_F(WinSockServerTest, CreatedByItsProgIdAndDebugSettingsAdopted) {
  WinSockServer::Register();
  const auto component = ComponentFactory::CreateAs<SocketComponent>(kSocketServerProgId);
  ASSERT_TRUE(component);
  component->set_m_DVRCurrent(6);
  component->DebugModeOnOff(true, 3);
  component->UpdateMainForm(QStringLiteral(": 10.1.1.20,  Port : 900"));
  // The factory returns only the SocketComponent interface, while the getters are read from the
  // concrete class. A cast to a reference throws if the object is of another class, so a wrong
  // registration fails the test here.
  const auto& concrete = dynamic_cast<const WinSockServer&>(*component);
  EXPECT_EQ(concrete.m_DVRCurrent(), 6);
  EXPECT_TRUE(concrete.DebugMode());
  EXPECT_EQ(concrete.DebugFlags(), 3);
  EXPECT_EQ(concrete.MainFormText(), QStringLiteral(": 10.1.1.20,  Port : 900"));
}

}  // namespace
}  // namespace vistrand::test
