/*
 * Checks the limiter in its two uses, with times passed in as plain numbers so that no test has to
 * wait. For log lines, the first of a key is written and repeats within the period are counted;
 * the count comes out through TakeDue, TakeAll or the next written line. For refusals, the wait
 * before the next try grows with each failure of an address until Forget clears it. In both uses
 * the number of remembered keys is bounded.
 */
#include "foundation/RepeatLimiter.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

TEST(RepeatLimiterTest, FirstLineThenOneSummaryAPeriodWithTheNumberHeldBack) {
  RepeatLimiter limiter(60000);
  EXPECT_TRUE(limiter.Note(QStringLiteral("a"), 0).write);
  // The last repeat comes at 2450 ms, well inside the period of 60000.
  for (int i = 1; i <= 245; ++i) EXPECT_FALSE(limiter.Note(QStringLiteral("a"), i * 10).write);
  EXPECT_TRUE(limiter.TakeDue(59999).empty());
  const auto due = limiter.TakeDue(60000);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].key, QStringLiteral("a"));
  EXPECT_EQ(due[0].heldBack, 245);
  // Counted afresh: the next line within the period is held back again.
  EXPECT_FALSE(limiter.Note(QStringLiteral("a"), 60001).write);
}

TEST(RepeatLimiterTest, ALineAfterThePeriodIsWrittenWithTheNumberHeldBackBeforeIt) {
  RepeatLimiter limiter(1000);
  limiter.Note(QStringLiteral("a"), 0);
  limiter.Note(QStringLiteral("a"), 10);
  limiter.Note(QStringLiteral("a"), 20);
  // The period runs from the written line and its end counts as over: 1000 - 0 reaches 1000, so
  // this line is written and carries the two held back at 10 and 20.
  const auto decision = limiter.Note(QStringLiteral("a"), 1000);
  EXPECT_TRUE(decision.write);
  EXPECT_EQ(decision.heldBack, 2);
}

TEST(RepeatLimiterTest, KeysAreCountedApartAndAQuietKeyIsForgotten) {
  RepeatLimiter limiter(1000);
  EXPECT_TRUE(limiter.Note(QStringLiteral("a"), 0).write);
  EXPECT_TRUE(limiter.Note(QStringLiteral("b"), 0).write);
  EXPECT_FALSE(limiter.Note(QStringLiteral("a"), 1).write);
  // The period of b is over too, but it held nothing back and so gives no summary.
  const auto due = limiter.TakeDue(1000);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].key, QStringLiteral("a"));
  EXPECT_TRUE(limiter.TakeDue(5000).empty());
  EXPECT_TRUE(limiter.Note(QStringLiteral("b"), 5001).write);
}

// The peer goes before its period is out: every count held back is given now, none
// twice, and what comes after starts afresh.
TEST(RepeatLimiterTest, TakeAllGivesEveryHeldBackCountDueOrNotAndForgetsThem) {
  RepeatLimiter limiter(60000);
  limiter.Note(QStringLiteral("a"), 0);
  for (int i = 1; i <= 3; ++i) limiter.Note(QStringLiteral("a"), i);
  limiter.Note(QStringLiteral("b"), 0);  // written, nothing held back
  const auto held = limiter.TakeAll();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].key, QStringLiteral("a"));
  EXPECT_EQ(held[0].heldBack, 3);
  // The first call emptied the counts, so neither a second call nor a later TakeDue reports them
  // again.
  EXPECT_TRUE(limiter.TakeAll().empty());
  EXPECT_TRUE(limiter.TakeDue(120000).empty());
  EXPECT_TRUE(limiter.Note(QStringLiteral("a"), 10).write);
}

TEST(RepeatLimiterTest, EachKeyIsSummarizedAtItsOwnTimeWhateverWasLookedAtBefore) {
  RepeatLimiter limiter(1000);
  limiter.Note(QStringLiteral("a"), 0);
  limiter.Note(QStringLiteral("a"), 1);
  // A look before the time must not shift it: a stays due at 1000.
  EXPECT_TRUE(limiter.TakeDue(500).empty());
  limiter.Note(QStringLiteral("b"), 600);
  limiter.Note(QStringLiteral("b"), 601);
  EXPECT_TRUE(limiter.TakeDue(999).empty());
  const auto first = limiter.TakeDue(1000);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].key, QStringLiteral("a"));
  EXPECT_TRUE(limiter.TakeDue(1599).empty());
  // The first line of b was written at 600, so its summary is due at 600 + 1000 = 1600, whatever
  // was taken for a at 1000.
  const auto second = limiter.TakeDue(1600);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].key, QStringLiteral("b"));
  // A line written again after its period starts a new count, summarized a period after it.
  limiter.Note(QStringLiteral("a"), 5000);
  limiter.Note(QStringLiteral("a"), 5001);
  EXPECT_TRUE(limiter.TakeDue(5999).empty());
  EXPECT_EQ(limiter.TakeDue(6000).size(), 1u);
}

TEST(RepeatLimiterTest, ManyKeysStayWithinTheBound) {
  RepeatLimiter limiter(60000, 4);
  for (int i = 0; i < 1000; ++i) limiter.Note(QString::number(i), i);
  // The newest keys are remembered: a repeat of the last one is held back.
  EXPECT_FALSE(limiter.Note(QStringLiteral("999"), 1000).write);
  // By now every period is over, so a summary could come from each remembered key that held
  // something back; the bound of 4 caps them.
  EXPECT_LE(limiter.TakeDue(1'000'000).size(), 4u);
}

// Refusals of one address: free at first, then each try waits, the wait doubling.
const QString kAddress = QStringLiteral("127.0.0.1");

TEST(RepeatLimiterRefusalsTest, FirstFailuresCostNothing) {
  RepeatLimiter tracker = RepeatLimiter::ForRefusals();
  // One failure short of kFree, so no wait has begun yet.
  for (int i = 0; i < RepeatLimiter::Refusals::kFree - 1; ++i) tracker.NoteRefusal(kAddress, 1000);
  EXPECT_EQ(tracker.WaitBeforeNextTry(kAddress, 1000), 0);
}

TEST(RepeatLimiterRefusalsTest, WaitDoublesWithEveryFailureUpToTheCeiling) {
  RepeatLimiter tracker = RepeatLimiter::ForRefusals();
  qint64 now = 0;
  QList<qint64> waits;
  for (int i = 0; i < 12; ++i) {
    tracker.NoteRefusal(kAddress, now);
    waits.append(tracker.WaitBeforeNextTry(kAddress, now));
  }
  // The first two failures are free, the third costs 1000 ms, and each later one doubles that:
  // 2000, 4000, 8000. By the twelfth the ceiling has cut the doubling off.
  EXPECT_EQ(waits.mid(0, 6), (QList<qint64>{0, 0, 1000, 2000, 4000, 8000}));
  EXPECT_EQ(waits.last(), RepeatLimiter::Refusals::kLongestWaitMs);
  EXPECT_EQ(tracker.WaitBeforeNextTry(kAddress, now + 999999), 0);
}

TEST(RepeatLimiterRefusalsTest, WaitRunsDownAndSuccessForgets) {
  RepeatLimiter tracker = RepeatLimiter::ForRefusals();
  for (int i = 0; i < 4; ++i) tracker.NoteRefusal(kAddress, 5000);
  // Four refusals give a wait of 2000 ms, from 5000 to 7000, so 500 are left at 6500.
  EXPECT_EQ(tracker.WaitBeforeNextTry(kAddress, 6500), 500);
  EXPECT_EQ(tracker.WaitBeforeNextTry(QStringLiteral("127.0.0.2"), 6500), 0);
  tracker.Forget(kAddress);
  EXPECT_EQ(tracker.WaitBeforeNextTry(kAddress, 5000), 0);
}

TEST(RepeatLimiterRefusalsTest, TableStaysBounded) {
  RepeatLimiter tracker = RepeatLimiter::ForRefusals();
  for (int i = 0; i < RepeatLimiter::kDefaultMaxKeys + 50; ++i)
    tracker.NoteRefusal(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), i);
  EXPECT_EQ(tracker.RefusalsOf(QStringLiteral("10.0.0.0")), 0);  // the oldest made room
  EXPECT_EQ(tracker.RefusalsOf(QStringLiteral("10.0.4.49")), 1);
}

}  // namespace
}  // namespace vistrand
