/*
 * Runs the echo program as a separate process and talks to it over TCP on the loopback address.
 * The fixture starts a new process for the tests that need a live port. The program tests at the
 * end start it through QProcess instead, to see how it ends and what it reports.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QTcpSocket>

#include "echo-floor/EchoFloorProcess.h"
#include "echo-floor/RoundTripLoad.h"

namespace vistrand::floor {
namespace {

// The program itself, started as the benchmark and the load tool start it.
class EchoFloorTest : public testing::Test {
 protected:
  void SetUp() override {
    QString error;
    // A fatal failure in SetUp keeps the test body from running, so echo.Port() is not used after
    // a failed start.
    ASSERT_TRUE(echo.Start(error)) << error.toStdString();
  }
  EchoFloorProcess echo;
};

TEST_F(EchoFloorTest, AnswersEveryRoundTripOfEveryClient) {
  RoundTripLoad load;
  std::string error;
  ASSERT_TRUE(load.Connect("127.0.0.1", echo.Port(), 8, error)) << error;
  const RoundTripFigures figures = load.Run("41", 200, 10000);
  ASSERT_TRUE(figures.complete) << figures.error;
  // 8 clients with 200 round trips each must leave 1600 latencies, one per answer.
  EXPECT_EQ(figures.latenciesUs.size(), 8u * 200u);
  EXPECT_EQ(figures.otherRecords, 0);
  EXPECT_GT(figures.seconds, 0);
  EXPECT_GT(Percentile(figures.latenciesUs, 0.5), 0);
}

TEST_F(EchoFloorTest, AnswersEachRecordWithItsCodeHoweverTheBytesArrive) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, echo.Port());
  ASSERT_TRUE(socket.waitForConnected(5000));
  // The literals are split because a hex escape takes in the digits after it: "\x1839" would be
  // one escape.
  const QByteArray records(
      "noise\x18"
      "39\x19\r\n\x18"
      "47\x1a"
      "3\x19");
  for (char byte : records) {
    socket.write(&byte, 1);
    socket.waitForBytesWritten(1000);
  }
  // Two answers are due, with codes 39 and 47; the noise, the line end and the extra field "3"
  // must leave no trace in them.
  QByteArray replies;
  const QByteArray expected(
      "\x18"
      "39\x1aOK\x19\x18"
      "47\x1aOK\x19");
  while (replies.size() < expected.size() && socket.waitForReadyRead(5000)) replies += socket.readAll();
  EXPECT_EQ(replies, expected);
}

TEST_F(EchoFloorTest, ClosesAConnectionWhoseRecordHasNoEnd) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, echo.Port());
  ASSERT_TRUE(socket.waitForConnected(5000));
  // A start byte and 40000 bytes with no \x19: the program has to hang up rather than go on
  // collecting.
  socket.write(QByteArray(1, '\x18') + QByteArray(40000, 'x'));
  EXPECT_TRUE(socket.waitForDisconnected(5000));
}

TEST(EchoFloorProgramTest, EndsWithItsStandardInput) {
  QProcess program;
  program.start(EchoFloorProcess::DefaultProgram(), {QStringLiteral("--exit-with-stdin")});
  ASSERT_TRUE(program.waitForStarted(5000));
  // Waiting for the listening line shows that start-up is over before standard input is closed.
  ASSERT_TRUE(program.waitForReadyRead(5000));
  EXPECT_TRUE(program.readLine().startsWith("listening 127.0.0.1:"));
  program.closeWriteChannel();
  EXPECT_TRUE(program.waitForFinished(5000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

TEST(EchoFloorProgramTest, RefusesWhatItCannotListenOn) {
  QProcess program;
  program.start(EchoFloorProcess::DefaultProgram(),
                {QStringLiteral("--address"), QStringLiteral("not-an-address")});
  ASSERT_TRUE(program.waitForFinished(5000));
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_TRUE(program.readAllStandardError().contains("not an IPv4 address: not-an-address"));
}

}  // namespace
}  // namespace vistrand::floor
