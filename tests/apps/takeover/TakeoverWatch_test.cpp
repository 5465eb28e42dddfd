/*
 * Feeds TakeoverWatch a table of timed looks at two DVRs and checks whether the takeover is done,
 * how long it took and the highest number of links seen on one DVR.
 */
#include "takeover/TakeoverWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrand::takeover {
namespace {

// One look: at ms, the links logged in on each DVR.
struct Look {
  qint64 ms;
  std::vector<int> loggedIn;
};

struct WatchCase {
  const char* name;
  // For a DVR marked true a login counts as new only after a look with 0 links; one marked false
  // counts at its first login.
  std::vector<bool> onOldHost;
  std::vector<Look> looks;
  // Counted from the old host's end to the return of the last DVR: back at 5000 and 7000 gives
  // 7000 - 1000 = 6000.
  qint64 takeoverMs;  // -1: not done
  // The highest count for a single DVR, not the sum: a look of {1, 1} gives 1.
  int mostLoggedIn;
};

// Two DVRs; the host that served them went at 1000 ms.
TEST(TakeoverWatchTest, ADvrIsBackOnlyOnceItsOldLinkWentAndANewOneLoggedIn) {
  const WatchCase cases[] = {
      {"both dropped, then both back",
       {true, true},
       {{1000, {1, 1}}, {1010, {0, 0}}, {5000, {1, 0}}, {7000, {1, 1}}},
       6000,
       1},
      {"one still on its old link (the old host closing)",
       {true, true},
       {{1000, {1, 1}}, {1010, {0, 1}}, {3000, {1, 1}}},
       -1,
       1},
      {"the old link gone and a new one later",
       {true, true},
       {{1010, {0, 1}}, {3000, {1, 0}}, {4500, {1, 1}}},
       3500,
       1},
      {"two at once on one DVR is seen", {true, true}, {{1010, {0, 0}}, {2000, {2, 1}}}, 1000, 2},
      {"a DVR back and gone again stays back",
       {true, true},
       {{1010, {0, 0}}, {2000, {1, 0}}, {2500, {0, 0}}, {3000, {0, 1}}},
       2000,
       1},
      {"one the survivor served already", {true, false}, {{1010, {0, 1}}, {4000, {1, 1}}}, 3000, 1},
      {"one the survivor served, not logged in yet",
       {false, false},
       {{1010, {0, 1}}, {1500, {1, 1}}},
       500,
       1},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TakeoverWatch watch(c.onOldHost, 1000);
    for (const Look& look : c.looks)
      for (int dvr = 0; dvr < 2; ++dvr)
        watch.Look(dvr, look.loggedIn[static_cast<std::size_t>(dvr)], look.ms);
    EXPECT_EQ(watch.Done(), c.takeoverMs >= 0);
    EXPECT_EQ(watch.TakeoverMs(), c.takeoverMs);
    EXPECT_EQ(watch.MostLoggedIn(), c.mostLoggedIn);
  }
}

}  // namespace
}  // namespace vistrand::takeover
