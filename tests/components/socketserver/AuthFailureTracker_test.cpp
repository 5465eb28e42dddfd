/*
 * Counts failed log-ins per address and makes the next try wait longer with each further failure.
 * The caller passes the time in milliseconds, so the tests need no real clock.
 */
#include "components/socketserver/AuthFailureTracker.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

const QString kAddress = QStringLiteral("127.0.0.1");

TEST(AuthFailureTrackerTest, FirstFailuresCostNothing) {
  AuthFailureTracker tracker;
  for (int i = 0; i < AuthFailureTracker::kFreeFailures - 1; ++i) tracker.RecordFailure(kAddress, 1000);
  EXPECT_EQ(tracker.WaitBeforeNextTry(kAddress, 1000), 0);
}

TEST(AuthFailureTrackerTest, WaitDoublesWithEveryFailureUpToTheCeiling) {
  AuthFailureTracker tracker;
  qint64 now = 0;
  QList<qint64> waits;
  for (int i = 0; i < 12; ++i) {
    tracker.RecordFailure(kAddress, now);
    waits.append(tracker.WaitBeforeNextTry(kAddress, now));
  }
  EXPECT_EQ(waits.mid(0, 6), (QList<qint64>{0, 0, 1000, 2000, 4000, 8000}));
  EXPECT_EQ(waits.last(), AuthFailureTracker::kLongestWaitMs);
  EXPECT_EQ(tracker.WaitBeforeNextTry(kAddress, now + 999999), 0);
}

TEST(AuthFailureTrackerTest, WaitRunsDownAndSuccessForgets) {
  AuthFailureTracker tracker;
  // The fourth failure brings a wait of 2000 ms, which runs from 5000 to 7000. At 6500 there are
  // 500 ms left.
  for (int i = 0; i < 4; ++i) tracker.RecordFailure(kAddress, 5000);
  EXPECT_EQ(tracker.WaitBeforeNextTry(kAddress, 6500), 500);
  EXPECT_EQ(tracker.WaitBeforeNextTry(QStringLiteral("127.0.0.2"), 6500), 0);
  tracker.RecordSuccess(kAddress);
  EXPECT_EQ(tracker.WaitBeforeNextTry(kAddress, 5000), 0);
}

TEST(AuthFailureTrackerTest, TableStaysBounded) {
  AuthFailureTracker tracker;
  for (int i = 0; i < AuthFailureTracker::kMaxAddresses + 50; ++i)
    tracker.RecordFailure(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), i);
  EXPECT_EQ(tracker.Failures(QStringLiteral("10.0.0.0")), 0);  // the oldest made room
  EXPECT_EQ(tracker.Failures(QStringLiteral("10.0.4.49")), 1);
}

}  // namespace
}  // namespace vistrand
