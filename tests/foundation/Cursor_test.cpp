#include "foundation/Cursor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace vistrand {
namespace {

// Every closing step changes the cursor, and a cursor change runs one round of
// events: a thousand answers waiting, each of whose handlers changes the
// cursor, are handled side by side in that round, never one inside another.
TEST(Cursor, ACursorChangeInsideTheRoundOfAnotherRunsNoRoundOfItsOwn) {
  int depth = 0, deepest = 0, handled = 0;
  for (int i = 0; i < 1000; ++i) {
    QTimer::singleShot(0, [&] {
      deepest = std::max(deepest, ++depth);
      ShowNormalCursor();
      ++handled;
      --depth;
    });
  }
  for (int round = 0; round < 100 && handled < 1000; ++round) ShowBusyCursor();
  EXPECT_EQ(handled, 1000);
  EXPECT_EQ(deepest, 1);
}

}  // namespace
}  // namespace vistrand
