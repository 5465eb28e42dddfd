#include "foundation/Backoff.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vistrand {
namespace {

std::vector<int> Waits(Backoff& backoff, int count) {
  std::vector<int> waits;
  for (int i = 0; i < count; ++i) waits.push_back(backoff.nextDelayMs());
  return waits;
}

struct SequenceCase {
  const char* name;
  Backoff::Settings settings;
  double draw;
  std::vector<int> expected;
};

class BackoffSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(BackoffSequence, DoublesToTheCapWithTheJitterTakenOff) {
  const SequenceCase& c = GetParam();
  Backoff backoff(c.settings, [&] { return c.draw; });
  EXPECT_EQ(Waits(backoff, static_cast<int>(c.expected.size())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackoffSequence,
    ::testing::Values(SequenceCase{"DefaultsWithoutJitter",
                                   {1000, 60000, 0.0},
                                   0.9,
                                   {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}},
                      SequenceCase{"LargestJitterQuarterOff",
                                   {1000, 60000, 0.25},
                                   0.999999,
                                   {751, 1501, 3001, 6001, 12001, 24001, 45001}},
                      SequenceCase{"CapNotAPowerOfTwo", {300, 1000, 0.0}, 0.0, {300, 600, 1000, 1000}},
                      SequenceCase{"MaximumBelowInitialIsRaised", {5000, 10, 0.0}, 0.0, {5000, 5000}},
                      SequenceCase{"NonPositiveInitialBecomesOne", {0, 4, 0.0}, 0.0, {1, 2, 4, 4}},
                      SequenceCase{"FullJitterNeverGivesZero", {1, 1, 1.0}, 0.999, {1, 1}},
                      SequenceCase{"HugeCapDoesNotOverflow",
                                   {1 << 30, 2147483647, 0.0},
                                   0.0,
                                   {1 << 30, 2147483647, 2147483647}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Backoff, FirstRetryNeverLaterThanTheInitialWait) {
  Backoff backoff;  // the service's defaults and the real random source
  for (int i = 0; i < 200; ++i) {
    const int first = backoff.nextDelayMs();
    EXPECT_LE(first, 1000);
    EXPECT_GE(first, 750);
    backoff.reset();
  }
}

TEST(Backoff, ManyLinksLostTogetherSpreadTheirRetries) {
  std::set<int> firstWaits;
  for (int i = 0; i < 64; ++i) firstWaits.insert(Backoff().nextDelayMs());
  // 64 links with the real random source: far from all on one instant.
  EXPECT_GT(firstWaits.size(), 32u);
}

TEST(Backoff, ResetStartsAgainFromTheInitialWait) {
  Backoff backoff({1000, 60000, 0.0});
  Waits(backoff, 5);
  EXPECT_EQ(backoff.attempts(), 5);
  backoff.reset();
  EXPECT_EQ(backoff.attempts(), 0);
  EXPECT_EQ(backoff.nextDelayMs(), 1000);
}

// A caller that counts attempts itself gets the waits a backoff of its own would hand out.
TEST(Backoff, TheWaitAfterACountedNumberOfAttemptsIsTheRunsOwn) {
  const Backoff::Settings settingsCases[] = {{1000, 60000, 0.0}, {250, 1000, 0.0}, {7, 7, 0.0}, {0, -5, 0.0}};
  for (const Backoff::Settings& settings : settingsCases) {
    SCOPED_TRACE(settings.initialMs);
    Backoff run(settings);
    for (int attempts = 0; attempts < 40; ++attempts)
      EXPECT_EQ(Backoff::BaseDelayAfter(settings, attempts), run.nextDelayMs()) << attempts;
  }
  EXPECT_EQ(Backoff::BaseDelayAfter({1000, 60000, 0.0}, 1 << 30), 60000);
}

TEST(Backoff, NewSettingsKeepTheRunGoingWithinTheNewBounds) {
  Backoff backoff({1000, 60000, 0.0});
  Waits(backoff, 6);  // base now 60000
  backoff.setSettings({1000, 8000, 0.0});
  EXPECT_EQ(backoff.nextDelayMs(), 8000);
  backoff.reset();
  backoff.setSettings({2000, 8000, 0.0});
  EXPECT_EQ(backoff.nextDelayMs(), 2000);
}

TEST(Backoff, ARandomSourceOutOfRangeIsClamped) {
  Backoff high({1000, 60000, 0.5}, [] { return 7.0; });
  EXPECT_EQ(high.nextDelayMs(), 500);
  Backoff low({1000, 60000, 0.5}, [] { return -3.0; });
  EXPECT_EQ(low.nextDelayMs(), 1000);
}

}  // namespace
}  // namespace vistrand
