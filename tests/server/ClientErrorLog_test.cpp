/*
 * Checks how the error log limits repeated lines: a budget for one client's different lines, a
 * budget that all clients share, and the same treatment for failures thrown while a record is
 * handled. The fixture puts a counter in place of the monotonic clock, so a test lets a minute
 * pass by adding to it, and results are read by counting lines in the main log.
 */
#include "server/ClientErrorLog.h"

#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

const QString kHead = QStringLiteral("Vistrand, ProcessDataArrival(1-0-900) ");

class ClientErrorLogTest : public ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    SetMonotonicClock([this] { return now; });
  }
  void TearDown() override {
    // The installed lambda holds this fixture's address, so it must not stay in place once the
    // test object is gone.
    SetMonotonicClock({});
    ProgramFolderFixture::TearDown();
  }
  int LinesWith(const QString& part) const {
    int count = 0;
    for (const QString& line : mainLogLines()) count += line.contains(part) ? 1 : 0;
    return count;
  }
  qint64 now = 1'000'000;
  ClientErrorLog log;
};

TEST_F(ClientErrorLogTest, OneClientsDifferentLinesAreCutAfterItsBudget) {
  for (int i = 0; i < 50; ++i)
    log.Write(kHead, 7, kHead + QStringLiteral("bad record ") + QString::number(i));
  EXPECT_EQ(LinesWith(QStringLiteral("bad record ")), ClientErrorLog::kDistinctLinesPerMinute);
  EXPECT_EQ(
      LinesWith(QStringLiteral("more than 20 error lines in a minute from Index=7, the rest are counted")),
      1);
  // The notice names 20 as the limit, so 30 of the 50 lines stay unwritten; the summary, due a
  // minute later, speaks of 29 more.
  now += 60'000;
  log.WriteDueSummaries([] { return kHead; });
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("??? ERROR, 29 more lines like this in the last minute from Index=7: ")));
}

TEST_F(ClientErrorLogTest, ClientsThatComeAndGoShareOneBudget) {
  // A client that reconnects is a new client: together they still cannot fill the log.
  for (std::int16_t client = 1; client <= 300; ++client) {
    // Each client writes a single line and so stays far below its own budget; only the shared
    // limit of 200 can cut the 300.
    log.Write(kHead, client, kHead + QStringLiteral("bad record of ") + QString::number(client));
    log.Forget(client);
  }
  EXPECT_EQ(LinesWith(QStringLiteral("bad record of ")), ClientErrorLog::kLinesPerMinute);
  EXPECT_EQ(LinesWith(QStringLiteral("more than 200 error lines in a minute from all workstations")), 1);
}

TEST_F(ClientErrorLogTest, AFailingRecordIsLoggedLikeLogErrorAndLimitedAlike) {
  // A throw makes Run return false, a body that ends normally makes it return true. The 13 given
  // to Failure comes out as "Line: 13", and three equal failures leave one such line.
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(log.Run([] { return QStringLiteral("Vistrand, ProcessDataArrival-1-0-900"); }, 2,
                         [] { throw Failure(QStringLiteral("Type mismatch: \"x\""), 13, 0); }));
  EXPECT_TRUE(log.Run([] { return QStringLiteral("p"); }, 2, [] {}));
  EXPECT_EQ(LinesWith(QStringLiteral(
                "??? Vistrand, ProcessDataArrival-1-0-900() ??? ERROR, Line: 13, Type mismatch: \"x\"")),
            1);
}

}  // namespace
}  // namespace vistrand::test
