/*
 * Checks that a registry makes one tick for each pair of type and period, on first request, and
 * hands back the same object afterwards. The process-wide registry is checked to last only as long
 * as the ProcessParts object it was used under.
 */
#include "eventloop/TickRegistry.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

struct CountingTick {
  explicit CountingTick(int period) : period(period) { ++made; }
  int period;
  static inline int made = 0;  // the test's own count
};
struct OtherTick {
  explicit OtherTick(int period) : period(period) {}
  int period;
};

TEST(TickRegistryTest, OneTickPerKindAndPeriodMadeOnFirstUse) {
  TickRegistry ticks;
  // The count is static and outlives a registry, so it starts from zero here.
  CountingTick::made = 0;
  EXPECT_EQ(ticks.Existing<CountingTick>(100), nullptr);
  CountingTick& first = ticks.For<CountingTick>(100, 100);
  EXPECT_EQ(&ticks.For<CountingTick>(100, 100), &first);
  EXPECT_EQ(ticks.Existing<CountingTick>(100), &first);
  EXPECT_EQ(CountingTick::made, 1);
  // Another period, another kind of the same period: ticks of their own.
  EXPECT_NE(&ticks.For<CountingTick>(1000, 1000), &first);
  EXPECT_EQ(ticks.For<OtherTick>(100, 100).period, 100);
  // Period 1000 exists by now, but only for the other type.
  EXPECT_EQ(ticks.Existing<OtherTick>(1000), nullptr);
  EXPECT_EQ(CountingTick::made, 2);
}

TEST(TickRegistryTest, TheProcessObjectsTicksGoWithIt) {
  {
    ProcessParts process;
    ProcessTicks()->For<OtherTick>(5, 5);
    EXPECT_NE(ExistingProcessTicks()->Existing<OtherTick>(5), nullptr);
  }
  ProcessParts next;
  // Must precede the next line, where ProcessTicks() yields a registry to query.
  EXPECT_EQ(ExistingProcessTicks(), nullptr);
  EXPECT_EQ(ProcessTicks()->Existing<OtherTick>(5), nullptr);
}

}  // namespace
}  // namespace vistrand
