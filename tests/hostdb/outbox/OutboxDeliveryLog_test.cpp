/*
 * Gives the delivery log made-up times and row counts and reads back the lines it writes to the
 * main log. Since each call carries its own time, a test spans minutes of outage without waiting.
 */
#include "hostdb/outbox/OutboxDeliveryLog.h"

#include <gtest/gtest.h>

#include "hostdb/DatabaseErrors.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

using std::chrono::seconds;

class OutboxDeliveryLogTest : public ProgramFolderFixture {
 protected:
  OutboxDeliveryLog::Clock::time_point At(int second) const { return start + seconds(second); }
  QStringList Lines() const { return mainLogLines().filter(QStringLiteral("Vistrand, AlarmOutbox()")); }

  const OutboxDeliveryLog::Clock::time_point start = OutboxDeliveryLog::Clock::now();
  const DeliveryFailure down{DatabaseError::kUnavailable, QStringLiteral("server closed the connection")};
  OutboxDeliveryLog log;
};

TEST_F(OutboxDeliveryLogTest, AnOutageIsSaidOnceThenOnceAMinuteThenItsEnd) {
  log.OnDelivered(At(0), 4, 0);  // before any outage: nothing to say
  log.OnFailure(At(10), down, 3);
  log.OnFailure(At(11), down, 3);
  // The first line came at 10, so 69 is 59 s later and too early for a reminder, while 70 is due.
  // 100 is again just 30 s after that one.
  log.OnFailure(At(69), down, 7);
  log.OnFailure(At(70), down, 8);
  log.OnFailure(At(100), down, 9);
  // The rows add up over the outage, 100 + 20 = 120. Its length runs from the first failure at 10
  // to this delivery at 130, not to the one at 131 that empties the journal.
  log.OnDelivered(At(130), 100, 20);
  log.OnDelivered(At(131), 20, 0);
  log.OnDelivered(At(140), 1, 0);  // after the outage: nothing to say
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join(u'\n'));
  EXPECT_TRUE(lines[0].contains(QStringLiteral(
      "??? ERROR, alarm rows cannot be delivered to the host database, 3 waiting in the journal, retrying: "
      "-2147467259, server closed the connection")));
  EXPECT_TRUE(lines[1].contains(QStringLiteral(
      "??? 8 alarm rows wait for the host database: -2147467259, server closed the connection")));
  EXPECT_TRUE(lines[2].endsWith(
      QStringLiteral("Vistrand, AlarmOutbox() delivered 120 rows after an outage of 120 s")));
  EXPECT_FALSE(log.InOutage());
}

TEST_F(OutboxDeliveryLogTest, AFailureWhileCatchingUpBelongsToTheSameOutage) {
  log.OnFailure(At(0), down, 5);
  log.OnDelivered(At(30), 100, 50);
  log.OnFailure(At(31), down, 50);  // a reminder is not due yet, and no new outage begins
  // The delivery at 30 left 50 rows waiting, so the failure at 31 carries the outage on: 100 + 50
  // rows, and 45 s counted from the failure at 0.
  log.OnDelivered(At(45), 50, 0);
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join(u'\n'));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("delivered 150 rows after an outage of 45 s")));
}

}  // namespace
}  // namespace vistrand::test
