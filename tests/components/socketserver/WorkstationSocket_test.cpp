#include "components/socketserver/WorkstationSocket.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTcpSocket>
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

TEST_F(WorkstationSocketTest, WhatTheKernelCannotTakeFollowsInOrder) {
  QByteArray expected = FillUntilQueued();
  ASSERT_GT(socket->BytesToWrite(), 0) << "the peer never read, so the kernel had to refuse some";
  socket->Write("end");
  expected += "end";
  EXPECT_EQ(PeerReceives(expected.size()), expected);
  EXPECT_EQ(socket->BytesToWrite(), 0);
}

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
