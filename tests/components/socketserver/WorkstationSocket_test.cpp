#include "components/socketserver/WorkstationSocket.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include "client/EventWait.h"
#include "foundation/ListeningSocket.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

const QByteArray kReply(
    "\x18"
    "41\x1aOK\x19");

// Both ends of one loopback connection: the accepted end as a WorkstationSocket, the peer a QTcpSocket.
class WorkstationSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&listener, &ListeningSocket::accepted, [this](int descriptor) {
      socket = new WorkstationSocket(descriptor);
      QObject::connect(socket, &WorkstationSocket::readyRead, [this] { ++readyReads; });
      QObject::connect(socket, &WorkstationSocket::peerGone, [this] { ++peerGones; });
    });
    ASSERT_TRUE(listener.ListenTcp(QStringLiteral("127.0.0.1"), 0));
    peer.connectToHost(QHostAddress::LocalHost, listener.Port());
    ASSERT_TRUE(WaitUntil([&] { return socket && peer.state() == QAbstractSocket::ConnectedState; }));
  }
  void TearDown() override { delete socket.data(); }

  // Writes until the kernel takes no more because the peer does not read; what was written.
  QByteArray FillUntilQueued() {
    QByteArray written;
    for (int i = 0; i < 256 && socket->BytesToWrite() == 0; ++i) {
      const QByteArray chunk(16 * 1024, char('a' + i % 26));
      socket->Write(chunk);
      written += chunk;
    }
    return written;
  }

  // What the peer has now, reading its own socket only: the writer's event loop does not run.
  QByteArray PeerHasWithoutAPass(qsizetype size) {
    QByteArray received = peer.readAll();
    for (int wait = 0; wait < 20 && received.size() < size; ++wait)
      if (peer.waitForReadyRead(100)) received += peer.readAll();
    return received;
  }

  // Everything the peer receives until it has at least size bytes or the connection ends.
  QByteArray PeerReceives(qsizetype size) {
    QByteArray received;
    WaitUntil(
        [&] {
          received += peer.readAll();
          return received.size() >= size || peer.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    return received + peer.readAll();
  }

  ListeningSocket listener{QStringLiteral("test port")};
  QTcpSocket peer;
  QPointer<WorkstationSocket> socket;
  int readyReads = 0;
  int peerGones = 0;
};

TEST_F(WorkstationSocketTest, KnowsItsPeer) {
  EXPECT_EQ(socket->PeerAddress(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(socket->PeerPort(), peer.localPort());
  EXPECT_TRUE(socket->IsOpen());
}

TEST_F(WorkstationSocketTest, AWriteReachesThePeerWithoutAnotherEventLoopPass) {
  socket->Write(kReply);
  EXPECT_EQ(socket->BytesToWrite(), 0);
  // The peer waits on its own socket only: the writer's event loop does not run.
  ASSERT_TRUE(peer.waitForReadyRead(2000));
  EXPECT_EQ(peer.readAll(), kReply);
}

// What ends a pass's output held for one write, and whether the peer then has it without the pass.
struct PassEndCase {
  const char* name;
  std::function<void(QPointer<WorkstationSocket>&)> end;
  bool withoutAPass;  // the bytes leave inside the call, not when the next pass starts
  bool replyAfter;    // the row writes kReply after the pass's records
};

void PrintTo(const PassEndCase& c, std::ostream* out) { *out << c.name; }

class WorkstationSocketPassEndTest : public WorkstationSocketTest,
                                     public ::testing::WithParamInterface<PassEndCase> {};

TEST_P(WorkstationSocketPassEndTest, WritesOfOnePassLeaveTogetherInOrderWithEveryByte) {
  const QByteArray records[] = {
      "\x18"
      "44\x1a"
      "first\x19",
      "\x18"
      "44\x1a"
      "second\x19",
      QByteArray("\x18"
                 "44\x1a") +
          QByteArray(300, '\xe9') + "\x19"};
  QByteArray expected;
  for (const QByteArray& record : records) {
    socket->WriteAtEndOfPass(record);
    expected += record;
  }
  EXPECT_EQ(socket->BytesToWrite(), expected.size());
  EXPECT_FALSE(peer.waitForReadyRead(20)) << "nothing leaves before the pass ends";
  GetParam().end(socket);
  if (GetParam().replyAfter) expected += kReply;
  if (GetParam().withoutAPass) {
    EXPECT_EQ(PeerHasWithoutAPass(expected.size()), expected);
  } else {
    EXPECT_EQ(PeerReceives(expected.size()), expected);
  }
  if (socket && socket->IsOpen()) {
    EXPECT_EQ(socket->BytesToWrite(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WorkstationSocketPassEndTest,
    ::testing::Values(PassEndCase{"ThePassEnds",
                                  [](QPointer<WorkstationSocket>& socket) {
                                    QCoreApplication::sendPostedEvents();
                                    socket->Write(kReply);
                                  },
                                  false, true},
                      PassEndCase{"AWriteFollows",
                                  [](QPointer<WorkstationSocket>& socket) { socket->Write(kReply); }, true,
                                  true},
                      PassEndCase{"TheConnectionIsAborted",
                                  [](QPointer<WorkstationSocket>& socket) { socket->Abort(); }, true, false},
                      PassEndCase{"TheSocketIsDeleted",
                                  [](QPointer<WorkstationSocket>& socket) { delete socket.data(); }, true,
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkstationSocketTest, APassThatWritesMuchSendsAtOnceRatherThanHoldingIt) {
  const QByteArray chunk(WorkstationSocket::kCoalesceBytes / 4, 'x');
  for (int i = 0; i < 4; ++i) socket->WriteAtEndOfPass(chunk);
  EXPECT_LT(socket->BytesToWrite(), WorkstationSocket::kCoalesceBytes);
  EXPECT_EQ(PeerHasWithoutAPass(4 * chunk.size()).size(), 4 * chunk.size());
}

// How the output that follows a refusal by the kernel is written.
class WorkstationSocketRefusedTest : public WorkstationSocketTest,
                                     public ::testing::WithParamInterface<bool> {};

TEST_P(WorkstationSocketRefusedTest, WhatTheKernelCannotTakeFollowsInOrder) {
  QByteArray expected = FillUntilQueued();
  ASSERT_GT(socket->BytesToWrite(), 0) << "the peer never read, so the kernel had to refuse some";
  const qsizetype refused = socket->BytesToWrite();
  if (GetParam())
    socket->WriteAtEndOfPass("end");
  else
    socket->Write("end");
  EXPECT_EQ(socket->BytesToWrite(), refused + 3);
  expected += "end";
  EXPECT_EQ(PeerReceives(expected.size()), expected);
  EXPECT_EQ(socket->BytesToWrite(), 0);
}

INSTANTIATE_TEST_SUITE_P(Writes, WorkstationSocketRefusedTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "AtEndOfPass" : "Now"); });

TEST_F(WorkstationSocketTest, ReadTakesWhatArrivedAndNothingWhenNothingWaits) {
  peer.write(
      "\x18"
      "41\x19");
  ASSERT_TRUE(WaitUntil([&] { return readyReads > 0; }));
  char buffer[64];
  const qsizetype count = socket->Read(buffer, sizeof buffer);
  EXPECT_EQ(QByteArray(buffer, count), QByteArray("\x18"
                                                  "41\x19"));
  EXPECT_EQ(socket->Read(buffer, sizeof buffer), 0);
  EXPECT_TRUE(socket->IsOpen());
}

TEST_F(WorkstationSocketTest, ReadingOffHoldsTheBytesInTheKernelUntilItIsOnAgain) {
  socket->SetReading(false);
  peer.write("41");
  peer.flush();
  WaitUntil([] { return false; }, 50);
  EXPECT_EQ(readyReads, 0);
  socket->SetReading(true);
  EXPECT_TRUE(WaitUntil([&] { return readyReads > 0; }));
}

// How a peer can go, and what the socket may be doing when it sees it.
struct PeerGoneCase {
  const char* name;
  bool reset;       // the peer aborts (a reset) rather than closing
  bool writeAfter;  // the socket finds out by writing, not by reading
};

void PrintTo(const PeerGoneCase& c, std::ostream* out) { *out << c.name; }

class WorkstationSocketPeerGoneTest : public WorkstationSocketTest,
                                      public ::testing::WithParamInterface<PeerGoneCase> {};

TEST_P(WorkstationSocketPeerGoneTest, IsReportedOnceAfterTheBytesSentBeforeIt) {
  const PeerGoneCase& c = GetParam();
  peer.write(
      "\x18"
      "47\x19");
  peer.flush();
  if (c.reset)
    peer.abort();
  else
    peer.disconnectFromHost();
  QByteArray read;
  ASSERT_TRUE(WaitUntil([&] {
    char buffer[64];
    if (c.writeAfter) socket->Write(kReply);
    if (const qsizetype count = socket->Read(buffer, sizeof buffer); count > 0) read.append(buffer, count);
    return peerGones > 0;
  }));
  WaitUntil([] { return false; }, 20);
  EXPECT_EQ(peerGones, 1);
  EXPECT_FALSE(socket->IsOpen());
  if (!c.reset) {
    EXPECT_EQ(read, QByteArray("\x18"
                               "47\x19"));
  }
  socket->Write(kReply);  // nothing to write to any more: dropped, no signal
  char buffer[8];
  EXPECT_EQ(socket->Read(buffer, sizeof buffer), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, WorkstationSocketPeerGoneTest,
                         ::testing::Values(PeerGoneCase{"ClosedSeenByReading", false, false},
                                           PeerGoneCase{"ResetSeenByReading", true, false},
                                           PeerGoneCase{"ResetSeenByWriting", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkstationSocketTest, CloseAfterOutputLetsTheWaitingOutputGoFirstThenEnds) {
  QByteArray expected = FillUntilQueued();
  ASSERT_GT(socket->BytesToWrite(), 0);
  socket->CloseAfterOutput(10000);
  EXPECT_EQ(PeerReceives(expected.size() + 1), expected);
  EXPECT_TRUE(WaitUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(WaitUntil([&] { return socket.isNull(); })) << "the socket deletes itself";
  EXPECT_EQ(peerGones, 0);
}

TEST_F(WorkstationSocketTest, CloseAfterOutputEndsAtTheLingerLimitWhenThePeerNeverReads) {
  FillUntilQueued();
  socket->CloseAfterOutput(30);
  EXPECT_TRUE(WaitUntil([&] { return socket.isNull(); }));
}

TEST_F(WorkstationSocketTest, AbortEndsTheConnectionAtOnce) {
  socket->Write(kReply);
  socket->Abort();
  EXPECT_FALSE(socket->IsOpen());
  EXPECT_TRUE(WaitUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
  // Deleted later, as the test body (outside any event loop) asked for it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(socket.isNull());
}

}  // namespace
}  // namespace vistrand::test
