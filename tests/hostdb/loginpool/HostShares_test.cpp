#include "hostdb/loginpool/HostShares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace vistrand::test {
namespace {

std::vector<std::int32_t> Keys(std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> keys(static_cast<std::size_t>(last - first + 1));
  std::iota(keys.begin(), keys.end(), first);
  return keys;
}

LiveHost Host(const char* name, std::vector<std::int32_t> dvrs, std::vector<std::int32_t> serving = {}) {
  return LiveHost{QString::fromLatin1(name), 1, 0, std::move(dvrs), std::move(serving)};
}

std::set<std::int32_t> Set(const std::vector<std::int32_t>& keys) { return {keys.begin(), keys.end()}; }

TEST(FairShareTest, EachHostGetsItsShareOfTheDvrsItIsConfiguredFor) {
  const struct {
    const char* name;
    std::vector<LiveHost> hosts;  // the first is the host asked about
    int share;
  } cases[] = {
      {"alone", {Host("a", Keys(1, 30))}, 30},
      {"two of 30", {Host("a", Keys(1, 30)), Host("b", Keys(1, 30))}, 15},
      {"three of 30", {Host("a", Keys(1, 30)), Host("b", Keys(1, 30)), Host("c", Keys(1, 30))}, 10},
      {"four of 30",
       {Host("a", Keys(1, 30)), Host("b", Keys(1, 30)), Host("c", Keys(1, 30)), Host("d", Keys(1, 30))},
       8},
      {"three of 31", {Host("a", Keys(1, 31)), Host("b", Keys(1, 31)), Host("c", Keys(1, 31))}, 11},
      {"four of 10",
       {Host("a", Keys(1, 10)), Host("b", Keys(1, 10)), Host("c", Keys(1, 10)), Host("d", Keys(1, 10))},
       3},
      // A host configured for five of the thirty counts for a third on those five only.
      {"full host beside one configured for fewer",
       {Host("a", Keys(1, 30)), Host("b", Keys(1, 30)), Host("c", Keys(1, 5))},
       15},
      {"host configured for fewer",
       {Host("c", Keys(1, 5)), Host("a", Keys(1, 30)), Host("b", Keys(1, 30))},
       2},
      {"hosts of other DVRs do not count", {Host("a", Keys(1, 10)), Host("b", Keys(11, 40))}, 10},
      {"no DVRs", {Host("a", {}), Host("b", Keys(1, 10))}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FairShare(c.hosts.front(), c.hosts), c.share);
  }
}

TEST(FairShareTest, TheRankOfADvrIsStableAndDiffersBetweenHosts) {
  EXPECT_EQ(ShareRank(7, QStringLiteral("host-a/host@1.2.3")),
            ShareRank(7, QStringLiteral("host-a/host@1.2.3")));
  int differ = 0;
  for (const std::int32_t dvr : Keys(1, 30))
    differ += ShareRank(dvr, QStringLiteral("a")) < ShareRank(dvr, QStringLiteral("b")) ? 1 : 0;
  // Neither host ranks every DVR below the other's: handovers spread.
  EXPECT_GT(differ, 0);
  EXPECT_LT(differ, 30);
}

// This host ("self") among others, with the period 1 s and a grace of 5 s.
class HostSharesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shares_.SetSelfName(QStringLiteral("self"));
    shares_.SetPeriodMs(kPeriodMs);
    shares_.SetGraceMs(kGraceMs);
    shares_.SetConfigured(Set(Keys(1, 30)));
  }
  static constexpr qint64 kPeriodMs = 1000;
  static constexpr qint64 kGraceMs = 5000;
  HostShares shares_;
};

TEST_F(HostSharesTest, NothingIsRefusedBeforeTheFirstView) {
  for (const std::int32_t dvr : Keys(1, 30)) {
    EXPECT_TRUE(shares_.MayTake(dvr, 0));
    shares_.Taken(dvr);
  }
  EXPECT_EQ(shares_.figures().serving, 30);
  EXPECT_FALSE(shares_.Handover(0)) << "no view, no handover";
}

TEST_F(HostSharesTest, AHostTakesUpToItsShareAndTheSurvivorsOfADeadHostSplitItsDvrs) {
  const std::vector<LiveHost> threeHosts{Host("b", Keys(1, 30), Keys(11, 20)),
                                         Host("c", Keys(1, 30), Keys(21, 30))};
  shares_.Update(threeHosts, Set(Keys(1, 9)), 0);
  EXPECT_EQ(shares_.figures().share, 10);
  EXPECT_EQ(shares_.figures().hostsLive, 3);
  EXPECT_TRUE(shares_.MayTake(10, 0)) << "nine served, a share of ten";
  shares_.Taken(10);
  QString why;
  EXPECT_FALSE(shares_.MayTake(25, 0, &why));
  EXPECT_TRUE(why.contains(QStringLiteral("share of 10 among 3 live host(s)"))) << qPrintable(why);
  EXPECT_TRUE(shares_.MayTake(5, 0)) << "a DVR it serves is its own to take again";
  EXPECT_TRUE(shares_.MayTake(99, 0)) << "a DVR it is not configured for is none of the shares' business";

  // c died: its row aged out, the two survivors have fifteen each.
  shares_.Update({Host("b", Keys(1, 30), Keys(11, 20))}, Set(Keys(1, 10)), 10000);
  EXPECT_EQ(shares_.figures().share, 15);
  for (const std::int32_t dvr : Keys(21, 25)) {
    EXPECT_TRUE(shares_.MayTake(dvr, 10000)) << dvr;
    shares_.Taken(dvr);
  }
  EXPECT_FALSE(shares_.MayTake(26, 10000)) << "fifteen served: the rest is b's share";
}

// A server object starting after the first view adds its DVR to the share as
// it stands, without working the whole share out again: the same figure as
// FairShare over every DVR, whichever hosts are configured for the new ones.
TEST(HostSharesStartTest, DvrsConfiguredOneByOneAfterAViewGiveTheFairShare) {
  const std::vector<LiveHost> others{Host("b", Keys(1, 40)), Host("c", Keys(21, 60))};
  HostShares shares;
  shares.SetSelfName(QStringLiteral("self"));
  shares.SetConfigured(Set(Keys(1, 5)));
  shares.Update(others, {}, 0);
  std::vector<std::int32_t> mine = Keys(1, 5);
  // Shared with b, with b and c, with c, with nobody.
  for (const std::int32_t dvr : {6, 7, 8, 9, 10, 25, 26, 27, 28, 29, 30, 50, 51, 52, 53, 70, 71, 71, 72}) {
    SCOPED_TRACE(dvr);
    shares.Configure(dvr);
    if (std::find(mine.begin(), mine.end(), dvr) == mine.end()) mine.push_back(dvr);
    std::sort(mine.begin(), mine.end());
    std::vector<LiveHost> all = others;
    all.push_back(Host("self", mine));
    EXPECT_EQ(shares.figures().share, FairShare(all.back(), all));
    EXPECT_EQ(shares.figures().configured, static_cast<int>(mine.size()));
  }
}

TEST_F(HostSharesTest, GraceRuleTable) {
  // Self at its share of 10 among three; DVR 30 served by nobody since the round at 0.
  const std::vector<LiveHost> others{Host("b", Keys(1, 30), Keys(11, 20)),
                                     Host("c", Keys(1, 30), Keys(21, 29))};
  shares_.Update(others, Set(Keys(1, 10)), 0);
  const struct {
    const char* name;
    std::int32_t dvr;
    qint64 nowMs;
    bool mayTake;
  } cases[] = {
      {"unserved, grace not yet run", 30, kGraceMs - 1, false},
      {"unserved, grace run", 30, kGraceMs, true},
      {"served elsewhere, long after", 25, 10 * kGraceMs, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shares_.MayTake(c.dvr, c.nowMs), c.mayTake);
  }
}

TEST_F(HostSharesTest, AHostAboveItsShareHandsOverOneDvrAPeriodToAJoinerUntilItIsAtItsShare) {
  std::set<std::int32_t> mine = Set(Keys(1, 15));
  const LiveHost b = Host("b", Keys(1, 30), Keys(16, 30));
  qint64 nowMs = 0;
  std::vector<std::int32_t> handed;
  // The joiner c takes each DVR handed over before the next round.
  std::vector<std::int32_t> cServes;
  for (int round = 0; round < 12; ++round, nowMs += kPeriodMs) {
    shares_.Update({b, Host("c", Keys(1, 30), cServes)}, mine, nowMs);
    const auto dvr = shares_.Handover(nowMs);
    EXPECT_FALSE(shares_.Handover(nowMs)) << "one handover per period";
    if (!dvr) continue;
    EXPECT_TRUE(mine.contains(*dvr));
    mine.erase(*dvr);
    handed.push_back(*dvr);
    cServes.push_back(*dvr);
    std::sort(cServes.begin(), cServes.end());
  }
  EXPECT_EQ(handed.size(), 5u) << "from fifteen down to its share of ten, and no further";
  EXPECT_EQ(shares_.figures().handovers, 5);
  // Not taken back at once: the hold-off, even at its share with the DVR served by nobody.
  shares_.Update({b, Host("c", Keys(1, 30))}, mine, nowMs);
  EXPECT_FALSE(shares_.MayTake(handed.back(), nowMs + kGraceMs - 1));
  EXPECT_FALSE(shares_.MayTake(handed.back(), nowMs));

  // Another host with the same view chooses the same DVR first: the choice is the host's own rank.
  HostShares again;
  again.SetSelfName(QStringLiteral("self"));
  again.SetPeriodMs(kPeriodMs);
  again.SetConfigured(Set(Keys(1, 30)));
  again.Update({b, Host("c", Keys(1, 30))}, Set(Keys(1, 15)), 0);
  EXPECT_EQ(again.Handover(0), handed.front());
}

TEST_F(HostSharesTest, NoHandoverWithoutAHostBelowItsShareConfiguredForTheDvr) {
  const struct {
    const char* name;
    std::vector<LiveHost> others;
  } cases[] = {
      {"every other host at its share", {Host("b", Keys(1, 30), Keys(16, 30))}},
      {"the host below its share is configured for other DVRs", {Host("b", Keys(31, 40))}},
      {"alone", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostShares shares;
    shares.SetSelfName(QStringLiteral("self"));
    shares.SetPeriodMs(kPeriodMs);
    shares.SetConfigured(Set(Keys(1, 30)));
    shares.Update(c.others, Set(Keys(1, 15)), 0);
    EXPECT_FALSE(shares.Handover(0));
  }
}

}  // namespace
}  // namespace vistrand::test
