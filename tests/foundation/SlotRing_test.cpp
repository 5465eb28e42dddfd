/*
 * Checks a ring of request slots that works on cells and two indexes owned by the caller. Put
 * writes at the in index and Take empties the slot at the out index, each index wrapping to 0
 * after the highest slot. Equal indexes can mean an empty ring or a full one, so the content of
 * the slots tells them apart and every slot can be used. The tests run the ring over a fixed
 * array, a vector and slots whose storage is taken late.
 */
#include "foundation/SlotRing.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "foundation/DeferredSlots.h"

namespace vistrand {
namespace {

struct NumberSlot {
  int number = 0;  // 0 marks the slot empty
  bool IsEmpty() const { return number == 0; }
  void Clear() { number = 0; }
};

// Four slots, highest index 3, with their indexes under the queue's own names.
struct FourSlots {
  std::array<NumberSlot, 4> cells{};
  std::int16_t in = 0, out = 0;
  // The ring works on the members above and not on copies, so the tests can read in and out
  // directly. A copied FourSlots would have a ring still bound to the first one's members.
  SlotRing<std::array<NumberSlot, 4>> ring{cells, in, out};

  std::vector<int> TakeAll() {
    std::vector<int> taken;
    while (ring.Waiting()) taken.push_back(ring.Take().number);
    return taken;
  }
};

TEST(SlotRingTest, GoesRoundAndIsFullWhenTheNextSlotStillWaits) {
  FourSlots q;
  for (int n = 1; n <= 3; ++n) q.ring.Put({n});
  EXPECT_EQ(q.ring.Take().number, 1);
  q.ring.Put({4});
  q.ring.Put({5});  // into slot 0 again
  // Requests 1 to 3 filled slots 0 to 2, 4 went into slot 3 and 5 into slot 0, so the writer now
  // stands on slot 1, where 2 still waits.
  EXPECT_EQ(q.in, 1);
  EXPECT_TRUE(q.ring.Full());  // slot 1 still waits
  EXPECT_EQ(q.ring.WaitingCount(), 4);
  EXPECT_EQ(q.TakeAll(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(q.out, 1);
  EXPECT_FALSE(q.ring.Full());
}

TEST(SlotRingTest, ATakenRequestLeavesItsSlotEmptyBeforeTheCallerActs) {
  FourSlots q;
  q.ring.Put({7});
  const NumberSlot taken = q.ring.Take();
  EXPECT_EQ(taken.number, 7);
  EXPECT_TRUE(q.cells[0].IsEmpty());
  EXPECT_EQ(q.out, 1);
  q.ring.Put({8});
  q.ring.Skip();
  EXPECT_EQ(q.ring.WaitingCount(), 0);
  EXPECT_EQ(q.out, 2);
}

TEST(SlotRingTest, WaitingRequestsMoveToTheStartInTheirOrder) {
  // Cases: where the reader stands and how many wait behind it.
  for (std::int16_t start = 0; start < 4; ++start) {
    for (int waiting = 0; waiting <= 4; ++waiting) {
      FourSlots q;
      // Starting both indexes away from 0 makes the waiting requests wrap. With start 3 and two
      // waiting they lie in slots 3 and 0, and must end in 0 and 1 with in at 2.
      q.in = q.out = start;
      for (int n = 1; n <= waiting; ++n) q.ring.Put({n});
      q.ring.MoveWaitingToStart();
      EXPECT_EQ(q.out, 0) << start << "/" << waiting;
      // Four waiting requests fill the ring, so the writer wraps to 0.
      EXPECT_EQ(q.in, waiting % 4) << start << "/" << waiting;
      std::vector<int> expected;
      for (int n = 1; n <= waiting; ++n) expected.push_back(n);
      EXPECT_EQ(q.TakeAll(), expected) << start << "/" << waiting;
    }
  }
}

TEST(SlotRingTest, AFullRingGrowsWithTheOldestFirstAndTheWriterOnTheFirstNewSlot) {
  std::vector<NumberSlot> cells(3);
  std::int16_t in = 2, out = 2;
  // With both indexes at 2, the requests land in slots 2, 0 and 1, so growing has to put them back
  // in order.
  SlotRing<std::vector<NumberSlot>> ring(cells, in, out);
  for (int n = 1; n <= 3; ++n) ring.Put({n});
  ASSERT_TRUE(ring.Full());
  // The argument is the highest index, not the size: 5 means six slots.
  ring.Grow(5);
  EXPECT_EQ(ring.Highest(), 5);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(in, 3);
  ring.Put({4});
  std::vector<int> taken;
  while (ring.Waiting()) taken.push_back(ring.Take().number);
  EXPECT_EQ(taken, (std::vector<int>{1, 2, 3, 4}));
}

TEST(SlotRingTest, ClearEmptiesEverySlotAndResetsBothIndexes) {
  FourSlots q;
  q.ring.Put({1});
  q.ring.Put({2});
  q.ring.Take();
  q.ring.Clear();
  EXPECT_EQ(q.ring.WaitingCount(), 0);
  EXPECT_EQ(q.in, 0);
  EXPECT_EQ(q.out, 0);
}

// A queue over deferred slots: looking, clearing and reordering an idle ring
// take no storage; the first request takes it, and from then on the ring
// behaves as over a vector, growth included.
TEST(SlotRingTest, DeferredSlotsAreTakenByTheFirstRequestOnly) {
  DeferredSlots<NumberSlot> cells{4};
  std::int16_t in = 0, out = 0;
  SlotRing<DeferredSlots<NumberSlot>> ring{cells, in, out};
  EXPECT_FALSE(ring.Waiting());
  EXPECT_FALSE(ring.Full());
  EXPECT_EQ(ring.WaitingCount(), 0);
  ring.MoveWaitingToStart();
  ring.Clear();
  // Read through a const view, a slot looks empty without its storage being taken, which Taken()
  // confirms below.
  EXPECT_EQ(std::as_const(cells)[3].number, 0);
  EXPECT_THROW(std::as_const(cells).at(4), std::out_of_range);
  EXPECT_EQ(cells.size(), 4u);
  EXPECT_FALSE(cells.Taken());

  for (int n = 1; n <= 4; ++n) ring.Put({n});
  EXPECT_TRUE(cells.Taken());
  EXPECT_TRUE(ring.Full());
  EXPECT_EQ(ring.Take().number, 1);
  // Request 5 goes into the freed slot 0 while the oldest waits in slot 1, so the ring is wrapped
  // when it grows.
  ring.Put({5});
  ring.Grow(5);
  ring.Put({6});
  EXPECT_EQ(cells.size(), 6u);
  std::vector<int> taken;
  while (ring.Waiting()) taken.push_back(ring.Take().number);
  EXPECT_EQ(taken, (std::vector<int>{2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace vistrand
