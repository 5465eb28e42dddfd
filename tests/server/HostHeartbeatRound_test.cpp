#include "server/HostHeartbeatRound.h"

#include <gtest/gtest.h>

#include "client/EventWait.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"
#include "foundation/Clock.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/loginpool/HostShares.h"
#include "server/ConfigurationArray.h"
#include "server/ServerFixture.h"
#include "watch/SiteWatch.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;
using namespace configuration;

// Two server objects of this host, each logged in to a simulated DVR of its own, under a 30 s lease: the
// round's own beats come at the start and then only after the test.
class HostHeartbeatRoundTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    DatabaseAdministration admin(ConnectionString());
    yardId_ = admin.AddDvr(QStringLiteral("127.0.0.2"), QStringLiteral("Yard"), QStringLiteral("ADDR-8"));
    admin.AddUser(yardId_, kDvrUser, kStoredPassword);
    const std::pair<int, const char*> dvrs[] = {{3, "127.0.0.1"}, {4, "127.0.0.2"}};
    for (const auto& [index, address] : dvrs) {
      DvrSimulatorSettings settings;
      settings.logicalName = QStringLiteral("Vistrand-%1").arg(index);
      settings.listenAddress = QString::fromLatin1(address);
      settings.users.insert(kDvrUser, kClearPassword);
      auto& dvr = dvrs_.emplace_back(std::make_unique<DvrSimulator>(settings));
      ASSERT_TRUE(dvr->listen());
      QStringList sCmd = Configuration(index);
      sCmd[kAddress] = settings.listenAddress;
      sCmd[kCommandPort] = sCmd[kLivePort] = QString::number(dvr->port());
      sCmd[kLoginLeaseSeconds] = QStringLiteral("30");
      if (index == 4) sCmd[kConfigKey] = QString::number(yardId_);
      auto& server = servers_.emplace_back(NewServerObject());
      ASSERT_TRUE(Start(server, sCmd));
    }
    ASSERT_TRUE(WaitUntil([&] { return dvrs_[0]->loggedInCount() == 1 && dvrs_[1]->loggedInCount() == 1; }));
    // The first beat's answer: this host alone, its share both DVRs.
    ASSERT_TRUE(WaitUntil([] { return Shares().figures().known; }, 10000));
    ASSERT_EQ(Shares().figures().share, 2);
  }
  void TearDown() override {
    SetMonotonicClock(nullptr);
    servers_.clear();
    dvrs_.clear();
    ServerFixture::TearDown();
  }
  static LiveHost Other(const char* name, std::vector<std::int32_t> dvrs,
                        std::vector<std::int32_t> serving = {}) {
    return LiveHost{QString::fromLatin1(name), 30, 0, std::move(dvrs), std::move(serving)};
  }
  QString loginLineOf(const char* dvrName) const {
    const QStringList listing = DatabaseAdministration(ConnectionString()).Listing();
    for (qsizetype i = 0; i < listing.size(); ++i)
      if (listing[i].contains(QString::fromLatin1(dvrName)))
        for (qsizetype j = i + 1; j < listing.size(); ++j)
          if (listing[j].contains(QStringLiteral("login "))) return listing[j];
    return {};
  }

  std::int32_t yardId_ = 0;
  std::vector<std::unique_ptr<DvrSimulator>> dvrs_;
  std::vector<std::shared_ptr<clsVistrand>> servers_;
};

TEST_F(HostHeartbeatRoundTest, AboveItsShareTheHostEndsOneSessionGivesItsLoginBackAndWaitsAsAStandby) {
  // Two more live hosts configured for both DVRs, serving neither: this host's share is one.
  const std::vector<LiveHost> view{Other("b/host@x.1.1", {dvrId, yardId_}),
                                   Other("c/host@x.2.2", {dvrId, yardId_})};
  const auto connectionFailures = [] { return Watch().HostEvents()[10316]; };
  const std::int64_t failuresBefore = connectionFailures();
  HostHeartbeat().Answered(view, {}, true);
  EXPECT_EQ(Shares().figures().share, 1);
  EXPECT_EQ(Shares().figures().handovers, 1);
  const QStringList handed =
      mainLogLines().filter(QStringLiteral("is handed over to a live host below its share"));
  ASSERT_EQ(handed.size(), 1) << mainLogLines().join(u'\n').toStdString();
  // Break before make: the link is gone and the login free, for the host below its share.
  const int gone = DisplayWindowAt(3)->blnUserReleased ? 0 : 1;
  ASSERT_NE(DisplayWindowAt(3)->blnUserReleased, DisplayWindowAt(4)->blnUserReleased);
  EXPECT_TRUE(WaitUntil([&] { return dvrs_[gone]->loggedInCount() == 0; }));
  EXPECT_EQ(dvrs_[1 - gone]->loggedInCount(), 1);
  EXPECT_TRUE(loginLineOf(gone == 0 ? "Lobby" : "Yard").endsWith(QStringLiteral("login operator1: free")))
      << qPrintable(loginLineOf(gone == 0 ? "Lobby" : "Yard"));

  // One handover a period: the next round at once hands nothing more (and the host is at its share).
  HostHeartbeat().Answered(view, {}, true);
  EXPECT_EQ(Shares().figures().handovers, 1);
  // The DVR handed over is not taken back: its server object waits as a standby, sending nothing.
  EXPECT_TRUE(WaitUntil(
      [&] { return MainLogHas(QStringLiteral("standby: the DVR is another live host's share")); }, 10000))
      << mainLogLines().join(u'\n').toStdString();
  EXPECT_EQ(dvrs_[gone]->loggedInCount(), 0);
  EXPECT_EQ(dvrs_[gone]->mostLoggedInPerLogin(), 1);
  // A handover is no fault: the host hears of no lost connection, the log tells of no DVR ending it.
  EXPECT_EQ(connectionFailures(), failuresBefore);
  EXPECT_FALSE(MainLogHas(QStringLiteral("Case TagServerClosed, the DVR ended the connection")));
  EXPECT_TRUE(MainLogHas(QStringLiteral("the DVR session ended for the handover")))
      << mainLogLines().join(u'\n').toStdString();
}

TEST_F(HostHeartbeatRoundTest, AHeartbeatThatCannotBeWrittenIsSaidOnceAndAViewTooOldRefusesNothing) {
  const qint64 start = MonotonicMilliseconds();
  qint64 now = start;
  SetMonotonicClock([&] { return now; });
  const std::vector<LiveHost> view{Other("b/host@x.1.1", {999})};
  HostHeartbeat().Answered(view, {}, true);
  ASSERT_TRUE(Shares().figures().known);

  const QString cannot = QStringLiteral("this host's heartbeat cannot be written");
  HostHeartbeat().Answered({}, QStringLiteral("server closed the connection unexpectedly"), true);
  now += 30 * 1000;
  HostHeartbeat().Answered({}, QStringLiteral("server closed the connection unexpectedly"), true);
  EXPECT_EQ(mainLogLines().filter(cannot).size(), 1);
  EXPECT_TRUE(Shares().figures().known) << "within three periods the last view stands";
  now += 60 * 1000;
  HostHeartbeat().Answered({}, QStringLiteral("server closed the connection unexpectedly"), true);
  EXPECT_FALSE(Shares().figures().known) << "three periods without a beat: the view is too old to go by";
  EXPECT_EQ(mainLogLines().filter(cannot).size(), 1);

  HostHeartbeat().Answered(view, {}, true);
  EXPECT_TRUE(Shares().figures().known);
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("this host's heartbeat is written again")).size(), 1);

  const QString undeclared = QStringLiteral("the host database keeps no heartbeat rows");
  HostHeartbeat().Answered({}, {}, false);
  HostHeartbeat().Answered({}, {}, false);
  EXPECT_EQ(mainLogLines().filter(undeclared).size(), 1);
  EXPECT_FALSE(Shares().figures().known);
}

}  // namespace
}  // namespace vistrand::test
