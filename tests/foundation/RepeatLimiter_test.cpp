#include "foundation/RepeatLimiter.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

TEST(RepeatLimiterTest, FirstLineThenOneSummaryAPeriodWithTheNumberHeldBack) {
  RepeatLimiter limiter(60000);
  EXPECT_TRUE(limiter.Note(QStringLiteral("a"), 0).write);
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
  const auto decision = limiter.Note(QStringLiteral("a"), 1000);
  EXPECT_TRUE(decision.write);
  EXPECT_EQ(decision.heldBack, 2);
}

TEST(RepeatLimiterTest, KeysAreCountedApartAndAQuietKeyIsForgotten) {
  RepeatLimiter limiter(1000);
  EXPECT_TRUE(limiter.Note(QStringLiteral("a"), 0).write);
  EXPECT_TRUE(limiter.Note(QStringLiteral("b"), 0).write);
  EXPECT_FALSE(limiter.Note(QStringLiteral("a"), 1).write);
  const auto due = limiter.TakeDue(1000);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].key, QStringLiteral("a"));
  EXPECT_TRUE(limiter.TakeDue(5000).empty());
  EXPECT_TRUE(limiter.Note(QStringLiteral("b"), 5001).write);
}

TEST(RepeatLimiterTest, EachKeyIsSummarizedAtItsOwnTimeWhateverWasLookedAtBefore) {
  RepeatLimiter limiter(1000);
  limiter.Note(QStringLiteral("a"), 0);
  limiter.Note(QStringLiteral("a"), 1);
  EXPECT_TRUE(limiter.TakeDue(500).empty());
  limiter.Note(QStringLiteral("b"), 600);
  limiter.Note(QStringLiteral("b"), 601);
  EXPECT_TRUE(limiter.TakeDue(999).empty());
  const auto first = limiter.TakeDue(1000);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].key, QStringLiteral("a"));
  EXPECT_TRUE(limiter.TakeDue(1599).empty());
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
  EXPECT_LE(limiter.TakeDue(1'000'000).size(), 4u);
}

}  // namespace
}  // namespace vistrand
