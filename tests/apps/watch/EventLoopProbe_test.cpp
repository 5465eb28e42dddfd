#include "host/watch/EventLoopProbe.h"

#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "watch/SiteWatch.h"

namespace vistrand::host {
namespace {

class EventLoopProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMonotonicClock([this] { return nowMs; });
  }
  void TearDown() override { SetMonotonicClock({}); }
  // Observations of the lag histogram since the test began, per bucket bound.
  std::vector<std::int64_t> CountsSinceStart() const {
    const auto now = Watch().eventLoopLag.Read().cumulativeCounts;
    std::vector<std::int64_t> since(now.size());
    for (std::size_t i = 0; i < now.size(); ++i) since[i] = now[i] - atStart_[i];
    return since;
  }
  std::int64_t nowMs = 1000;
  std::vector<std::int64_t> atStart_ = Watch().eventLoopLag.Read().cumulativeCounts;
};

TEST_F(EventLoopProbeTest, CountsHowLateEachTickCameAndAStallOnlyOnce) {
  const std::vector<double> bounds = Watch().eventLoopLag.Read().upperBounds;
  const auto bucketOf = [&bounds](double seconds) {
    std::size_t i = 0;
    while (i < bounds.size() && seconds > bounds[i]) ++i;
    return i;
  };
  EventLoopProbe probe;
  probe.start();  // first tick due at 1100
  probe.stop();
  int ticks = 0;
  QObject::connect(&probe, &EventLoopProbe::ticked, [&ticks] { ++ticks; });
  const struct {
    std::int64_t firesAtMs;
    double lagSeconds;
  } ticksSeen[] = {
      {1100, 0},    // on time
      {1200, 0},    // on time
      {1600, 0.3},  // a 300 ms stall
      {1700, 0},    // due one interval after the stall, not again late
      {3800, 2.0},  // 2 s late
  };
  std::vector<std::int64_t> expected(bounds.size() + 1, 0);
  for (const auto& tick : ticksSeen) {
    nowMs = tick.firesAtMs;
    probe.onTick();
    for (std::size_t i = bucketOf(tick.lagSeconds); i < expected.size(); ++i) ++expected[i];
    EXPECT_EQ(CountsSinceStart(), expected) << "tick at " << tick.firesAtMs;
  }
  EXPECT_EQ(ticks, 5);
}

}  // namespace
}  // namespace vistrand::host
