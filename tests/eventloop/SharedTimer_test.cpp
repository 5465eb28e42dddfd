#include "eventloop/SharedTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "eventloop/SharedTick.h"

namespace vistrand {
namespace {

// Timers that write their name into one list when their timeout comes.
class SharedTimerTest : public ::testing::Test {
 protected:
  static constexpr int kInterval = 7000;  // a tick no other test uses

  std::unique_ptr<SharedTimer> Timer(int name) {
    auto timer = std::make_unique<SharedTimer>(kInterval);
    timer->callOnTimeout([this, name] { fired_.push_back(name); });
    return timer;
  }
  SharedTick& Tick() const { return *SharedTick::For(kInterval); }

  std::vector<int> fired_;
};

TEST_F(SharedTimerTest, OneTickServesEveryStartedTimerOfItsIntervalInTheOrderStarted) {
  auto a = Timer(1), b = Timer(2), c = Timer(3);
  c->start();
  a->start();
  b->start();
  a->start();  // started already: keeps its place
  EXPECT_EQ(Tick().Entries(), 3u);
  EXPECT_TRUE(Tick().IsTicking());
  Tick().Beat();
  EXPECT_EQ(fired_, (std::vector<int>{3, 1, 2}));

  fired_.clear();
  a->stop();
  Tick().Beat();
  EXPECT_EQ(fired_, (std::vector<int>{3, 2}));
  EXPECT_FALSE(a->isActive());

  b.reset();  // a destroyed timer leaves
  c->stop();
  EXPECT_EQ(Tick().Entries(), 0u);
  EXPECT_FALSE(Tick().IsTicking());
}

TEST_F(SharedTimerTest, ChangesDuringABeatTakeEffectAtOnceOrAtTheNextBeat) {
  auto first = Timer(1), second = Timer(2), third = Timer(3), late = Timer(4);
  // The first handler stops the second, destroys the third, starts a late one and beats again.
  first->callOnTimeout([&] {
    fired_.push_back(1);
    second->stop();
    third.reset();
    late->start();
    Tick().Beat();  // no beat inside a beat
  });
  first->start();
  second->start();
  third->start();
  Tick().Beat();
  EXPECT_EQ(fired_, (std::vector<int>{1}));
  EXPECT_EQ(Tick().Entries(), 2u);

  fired_.clear();
  first->callOnTimeout([&] { fired_.push_back(1); });
  Tick().Beat();
  EXPECT_EQ(fired_, (std::vector<int>{1, 4}));
  first->stop();
  late->stop();
}

TEST_F(SharedTimerTest, AHandlerMayDestroyItsOwnTimer) {
  auto self = Timer(1);
  self->callOnTimeout([&] {
    self.reset();
    fired_.push_back(1);
  });
  self->start();
  auto after = Timer(2);
  after->start();
  Tick().Beat();
  EXPECT_EQ(fired_, (std::vector<int>{1, 2}));
  after->stop();
}

TEST_F(SharedTimerTest, ANewIntervalMovesAStartedTimerToThatTick) {
  auto timer = Timer(1);
  timer->start();
  timer->setInterval(kInterval + 1000);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), kInterval + 1000);
  EXPECT_EQ(Tick().Entries(), 0u);
  SharedTick::For(kInterval + 1000)->Beat();
  EXPECT_EQ(fired_, (std::vector<int>{1}));
  timer->stop();
  EXPECT_FALSE(SharedTick::For(kInterval + 1000)->IsTicking());
}

TEST_F(SharedTimerTest, TheOrderStartedHoldsThroughManyStopsAndStartsAndDuringABeat) {
  // Stopped and started again, as a queue does when it empties and fills: a timer started
  // again goes last, the others keep their order, however the tick closes up its list.
  constexpr int kTimers = 100;
  constexpr int kMiddle = 49;
  std::vector<std::unique_ptr<SharedTimer>> timers;
  for (int i = 0; i < kTimers; ++i) timers.push_back(Timer(i));
  for (auto& timer : timers) timer->start();
  for (int i = 0; i < kTimers; i += 2) timers[i]->stop();
  for (int i = 0; i < kTimers; i += 3) timers[i]->stop();
  timers[0]->start();
  // A handler in the middle stops every other timer, those after it in this beat too, and starts one again.
  timers[kMiddle]->callOnTimeout([&] {
    fired_.push_back(kMiddle);
    for (auto& timer : timers)
      if (timer != timers[kMiddle]) timer->stop();
    timers[1]->start();
  });
  std::vector<int> expected;
  for (int i = 1; i <= kMiddle; ++i)
    if (i % 2 != 0 && i % 3 != 0) expected.push_back(i);
  Tick().Beat();
  EXPECT_EQ(fired_, expected);
  EXPECT_EQ(Tick().Entries(), 2u);
  fired_.clear();
  timers[kMiddle]->callOnTimeout([&] { fired_.push_back(kMiddle); });
  Tick().Beat();
  EXPECT_EQ(fired_, (std::vector<int>{kMiddle, 1}));
  for (auto& timer : timers) timer->stop();
  EXPECT_EQ(Tick().Entries(), 0u);
  EXPECT_FALSE(Tick().IsTicking());
}

TEST_F(SharedTimerTest, ARestingTimerStaysActiveOffTheTickUntilWokenOrStarted) {
  auto idle = Timer(1), busy = Timer(2);
  idle->start();
  busy->start();
  idle->Rest();
  EXPECT_TRUE(idle->isActive());
  EXPECT_TRUE(idle->resting());
  EXPECT_EQ(Tick().Entries(), 1u);
  Tick().Beat();
  EXPECT_EQ(fired_, (std::vector<int>{2}));
  // Woken during a beat, it comes at the next one, after those started before it.
  busy->callOnTimeout([&] {
    fired_.push_back(2);
    idle->Wake();
  });
  fired_.clear();
  Tick().Beat();
  EXPECT_EQ(fired_, (std::vector<int>{2}));
  fired_.clear();
  Tick().Beat();
  EXPECT_EQ(fired_, (std::vector<int>{2, 1}));
  // start() wakes a resting timer too; stop() ends a resting one; a resting one may be destroyed.
  idle->Rest();
  idle->start();
  EXPECT_FALSE(idle->resting());
  EXPECT_EQ(Tick().Entries(), 2u);
  idle->Rest();
  idle->stop();
  EXPECT_FALSE(idle->isActive());
  idle->Wake();  // a stopped timer stays stopped
  EXPECT_FALSE(idle->isActive());
  idle->start();
  idle->Rest();
  idle.reset();
  busy->stop();
  EXPECT_EQ(Tick().Entries(), 0u);
  EXPECT_FALSE(Tick().IsTicking());
}

}  // namespace
}  // namespace vistrand
