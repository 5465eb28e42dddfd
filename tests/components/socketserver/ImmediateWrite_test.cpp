/*
 * Writes bytes to a connected socket at once and leaves to the socket's own queue what the kernel
 * does not take. The tests hold both ends of a loopback connection and look at bytesToWrite to see
 * which way the bytes went.
 */
#include "components/socketserver/ImmediateWrite.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "client/EventWait.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// Both ends of one loopback connection.
class ImmediateWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    peer.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(WaitUntil([&] { return listener.hasPendingConnections(); }));
    sender.reset(listener.nextPendingConnection());
    ASSERT_TRUE(WaitUntil([&] { return peer.state() == QAbstractSocket::ConnectedState; }));
  }

  QTcpServer listener;
  QTcpSocket peer;
  // The accepted socket is a child of the listener. Declared last, it is destroyed first and
  // leaves the listener's children before the listener goes.
  std::unique_ptr<QTcpSocket> sender;
};

TEST_F(ImmediateWriteTest, TheBytesReachThePeerWithoutAnotherEventLoopPass) {
  // The literal is split because the hex escape would otherwise take in the digits 4 and 1.
  WriteImmediately(*sender,
                   "\x18"
                   "41\x1aOK\x19");
  EXPECT_EQ(sender->bytesToWrite(), 0);
  // The peer waits on its own socket only: the sender's event loop does not run.
  ASSERT_TRUE(peer.waitForReadyRead(2000));
  EXPECT_EQ(peer.readAll(), QByteArray("\x18"
                                       "41\x1aOK\x19"));
}

TEST_F(ImmediateWriteTest, WhatTheKernelCannotTakeFollowsThroughTheSocketInOrder) {
  sender->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
  QByteArray expected;
  bool queued = false;
  // 64 chunks of 16 KiB make 1 MiB, against a send buffer of about 4 KiB.
  for (int i = 0; i < 64; ++i) {
    const QByteArray chunk(16 * 1024, char('a' + i % 26));
    WriteImmediately(*sender, chunk);
    expected += chunk;
    queued = queued || sender->bytesToWrite() > 0;
  }
  // This short write comes while earlier bytes are queued and must line up behind them.
  WriteImmediately(*sender, "end");
  expected += "end";
  EXPECT_TRUE(queued) << "the peer never read, so the kernel had to refuse some";
  QByteArray received;
  ASSERT_TRUE(WaitUntil(
      [&] {
        received += peer.readAll();
        return received.size() >= expected.size();
      },
      10000));
  EXPECT_EQ(received, expected);
}

TEST_F(ImmediateWriteTest, APeerThatHasGoneIsReportedByTheSocketAsBefore) {
  peer.abort();
  bool ended = false;
  QObject::connect(sender.get(), &QAbstractSocket::errorOccurred, [&] { ended = true; });
  QObject::connect(sender.get(), &QAbstractSocket::disconnected, [&] { ended = true; });
  // The first write after the peer has gone may still succeed, so writing is repeated until the
  // socket signals an error or the disconnect.
  EXPECT_TRUE(WaitUntil([&] {
    WriteImmediately(*sender, "41");
    return ended;
  }));
}

}  // namespace
}  // namespace vistrand::test
