#include "eventloop/Delay.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "foundation/Clock.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using DelayTest = test::ProgramFolderFixture;

// A monotonic clock that moves on by `step` milliseconds every time it is read.
struct SteppingClock {
  qint64 now = 1'000'000;
  qint64 step;
  int reads = 0;
  void install() {
    SetMonotonicClock([this] {
      ++reads;
      now += step;
      return now;
    });
  }
};

TEST_F(DelayTest, WaitEndsWhenTheMonotonicClockHasMovedOn) {
  SteppingClock clock{.step = 1000};
  clock.install();
  Delay2(5000);
  // One read for the start, then one per round until 5000 ms have passed.
  EXPECT_EQ(clock.reads, 6);
}

TEST_F(DelayTest, EventsAreHandledDuringTheWait) {
  SteppingClock clock{.step = 1};
  clock.install();
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  Delay2(3);
  EXPECT_TRUE(fired);
}

TEST_F(DelayTest, ANonPositiveWaitStillLetsPendingEventsRun) {
  SteppingClock clock{.step = 0};
  clock.install();
  for (const std::int32_t ms : {0, -1, -2147483647 - 1}) {
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    Delay2(ms);
    EXPECT_TRUE(fired) << ms;
  }
}

TEST_F(DelayTest, ClockStartingAnywhereStillWaitsTheElapsedTime) {
  // The wait depends on elapsed time only, not on where the clock stands (midnight, wrap of a day).
  SteppingClock clock{.now = -5, .step = 2};
  clock.install();
  Delay2(10);
  EXPECT_EQ(clock.reads, 6);
}

}  // namespace
}  // namespace vistrand
