/*
 * Checks a timer table against a clock that the tests move by hand, so no case sleeps. Timers are
 * registered at the current time, the clock is advanced, and a pass over the table sends timer
 * events to two target objects. Both append to one shared list, so the firing order can be
 * compared across objects. Handlers hooked into a target change the table, or run another pass,
 * while a pass is under way.
 */
#include "eventloop/DispatcherTimers.h"

#include <gtest/gtest.h>

#include <QTimerEvent>
#include <functional>
#include <vector>

namespace vistrand {
namespace {

// Receives the timer events the table sends it: which id, at which time.
class TimerTarget : public QObject {
 public:
  explicit TimerTarget(std::vector<std::pair<int, qint64>>& fired, const qint64& now)
      : fired_(fired), now_(now) {}
  std::function<void(int id)> onFire;

 protected:
  void timerEvent(QTimerEvent* event) override {
    // Recorded before the handler runs, so events from a nested pass come after the one that
    // started it.
    fired_.emplace_back(event->timerId(), now_);
    if (onFire) onFire(event->timerId());
  }

 private:
  std::vector<std::pair<int, qint64>>& fired_;
  // A reference, so an event is stamped with the test's clock as it stands then, even after a
  // handler has moved it.
  const qint64& now_;
};

class DispatcherTimersTest : public ::testing::Test {
 protected:
  DispatcherTimers timers;
  std::vector<std::pair<int, qint64>> fired;
  qint64 now = 1'000'000;
  TimerTarget first{fired, now};
  TimerTarget second{fired, now};
};

// Thousands of timers of different intervals, fired in passes of uneven
// length: each pass fires those due in the order they are due (the earlier
// started first among equals), each timer once per pass however far behind.
TEST_F(DispatcherTimersTest, ManyTimersFireInTheOrderTheyAreDueOncePerPass) {
  constexpr int kTimers = 3000;
  std::vector<qint64> interval(kTimers + 1);
  std::vector<qint64> due(kTimers + 1);
  for (int id = 1; id <= kTimers; ++id) {
    // Intervals fall in 1 to 97, so many timers share a due time; id 1 gets 1 + 7919 % 97 = 63.
    interval[id] = 1 + (id * 7919) % 97;
    timers.Register(id, interval[id], Qt::CoarseTimer, id % 2 ? &first : &second, now);
    due[id] = now + interval[id];
  }
  for (const qint64 step : {1, 5, 50, 3, 200, 96, 1, 1000}) {
    now += step;
    fired.clear();
    std::vector<int> expected;
    for (int id = 1; id <= kTimers; ++id)
      if (due[id] <= now) expected.push_back(id);
    // The list is filled in id order, which is the order started, so a stable sort keeps that
    // order among equal due times.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return due[a] < due[b]; });
    EXPECT_EQ(timers.FireDue(now), int(expected.size()));
    std::vector<int> order;
    for (const auto& [id, at] : fired) order.push_back(id);
    EXPECT_EQ(order, expected) << "after a step of " << step;
    for (const int id : expected) {
      due[id] += interval[id];
      // A timer still behind after one interval restarts from the pass. With interval 63, the pass
      // at +259 moves a due time of +63 to +126, which is past, so it becomes +322.
      if (due[id] <= now) due[id] = now + interval[id];
      EXPECT_EQ(timers.RemainingMs(id, now), int(due[id] - now));
    }
    qint64 next = due[1];
    for (int id = 1; id <= kTimers; ++id) next = std::min(next, due[id]);
    EXPECT_EQ(timers.WaitMs(now), int(next - now));
  }
}

TEST_F(DispatcherTimersTest, HandlersStopAndStartTimersDuringAPass) {
  struct Case {
    const char* what;
    std::function<void(int id)> inFirstHandler;
    std::vector<int> firedIds;
    // Whether the second object still has a timer after the pass, be it the original or one the
    // handler started.
    bool secondTimerHeld;
  };
  const Case cases[] = {
      {"a due timer stopped is not fired", [&](int) { timers.Unregister(2); }, {1}, false},
      {"a due timer's id started again waits its interval",
       [&](int) {
         timers.Unregister(2);
         timers.Register(2, 500, Qt::CoarseTimer, &second, now);
       },
       {1},
       true},
      {"a timer started with no interval waits for the next pass",
       [&](int) { timers.Register(3, 0, Qt::CoarseTimer, &second, now); },
       {1, 2},
       true},
      {"every timer of the other object stopped", [&](int) { timers.UnregisterAll(&second); }, {1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one table and reuse ids 1 and 2, so whatever the previous case left must go
    // first.
    timers.UnregisterAll(&first);
    timers.UnregisterAll(&second);
    timers.Register(1, 10, Qt::CoarseTimer, &first, now);
    timers.Register(2, 20, Qt::CoarseTimer, &second, now);
    first.onFire = [&](int id) {
      if (id == 1) c.inFirstHandler(id);
    };
    fired.clear();
    // Both timers are overdue, by 20 and 10 ms; timer 1 is due first, so its handler acts before
    // timer 2's turn.
    now += 30;
    timers.FireDue(now);
    std::vector<int> ids;
    for (const auto& [id, at] : fired) ids.push_back(id);
    EXPECT_EQ(ids, c.firedIds);
    EXPECT_EQ(!timers.Of(&second).isEmpty(), c.secondTimerHeld);
    first.onFire = nullptr;
  }
}

TEST_F(DispatcherTimersTest, ATimerFiringIsNotFiredAgainByANestedPass) {
  timers.Register(1, 5, Qt::CoarseTimer, &first, now);
  timers.Register(2, 5, Qt::CoarseTimer, &second, now);
  int nestedFired = -1;
  first.onFire = [&](int) {
    // Only the first call runs a nested pass; later ones return here.
    if (nestedFired >= 0) return;
    now += 100;
    EXPECT_EQ(timers.WaitMs(now), 0) << "the other timer is overdue";
    nestedFired = timers.FireDue(now);
  };
  now += 5;
  timers.FireDue(now);
  EXPECT_EQ(nestedFired, 1) << "only the other timer, not the one whose handler runs the pass";
  // Timer 1 is next due at +10 and the clock stands at +105; an overdue timer reports 0, not a
  // negative time.
  EXPECT_EQ(timers.RemainingMs(1, now), 0) << "due an interval after the pass it fired in";
  EXPECT_EQ(timers.WaitMs(now), 0);
}

TEST_F(DispatcherTimersTest, ReportsEachObjectsTimersInTheOrderStarted) {
  timers.Register(7, 300, Qt::PreciseTimer, &first, now);
  timers.Register(3, 100, Qt::CoarseTimer, &second, now);
  timers.Register(5, 200, Qt::VeryCoarseTimer, &first, now);
  const auto of = timers.Of(&first);
  ASSERT_EQ(of.size(), 2);
  EXPECT_EQ(of[0].timerId, 7);
  EXPECT_EQ(of[0].timerType, Qt::PreciseTimer);
  EXPECT_EQ(of[1].timerId, 5);
  EXPECT_EQ(of[1].interval, 200);
  EXPECT_EQ(timers.WaitMs(now), 100);
  EXPECT_TRUE(timers.UnregisterAll(&second));
  EXPECT_FALSE(timers.UnregisterAll(&second));
  // The wait follows the nearest timer left: 100, then 200, then 300, and -1 once the table is
  // empty.
  EXPECT_EQ(timers.WaitMs(now), 200);
  EXPECT_TRUE(timers.Unregister(5));
  EXPECT_FALSE(timers.Unregister(5));
  EXPECT_EQ(timers.RemainingMs(5, now), -1);
  EXPECT_EQ(timers.WaitMs(now), 300);
  EXPECT_TRUE(timers.UnregisterAll(&first));
  EXPECT_EQ(timers.WaitMs(now), -1);
}

}  // namespace
}  // namespace vistrand
