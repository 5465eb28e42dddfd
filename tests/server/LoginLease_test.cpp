#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>

#include "client/EventWait.h"
#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"
#include "foundation/Clock.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseWorker.h"
#include "hostdb/loginpool/TarsenUserPool.h"
#include "server/ComputerName.h"
#include "server/LeaseRenewalRound.h"
#include "server/ServerFixture.h"
#include "server/ServerProcessState.h"
#include "server/VistrandProcess.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

constexpr const char* kLostLease = "is lost: it was given back, or taken by another holder after it lapsed";

// A server object logged in to a simulated DVR, holding the pool's one login under a 7 s lease.
class LoginLeaseTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    dvr_ = std::make_unique<DvrSimulator>(DvrSettings());
    ASSERT_TRUE(dvr_->listen());
    server_ = NewServerObject();
    sCmd_ = Configuration(3);
    sCmd_[2] = sCmd_[3] = QString::number(dvr_->port());
    sCmd_[16] = QStringLiteral("7");
    ASSERT_TRUE(Start(server_, sCmd_));
    ASSERT_TRUE(WaitUntil([&] { return server_->Connected(); }));
  }
  void TearDown() override {
    server_.reset();
    dvr_.reset();
    ServerFixture::TearDown();
  }
  QString loginLine() const {
    return DatabaseAdministration(ConnectionString()).Listing().filter(QStringLiteral("login ")).value(0);
  }
  // Makes the lease as old as if it had not been renewed for that long.
  void ageLease(int seconds) const {
    OpenDatabaseBackend(ConnectionString::Parse(ConnectionString()), BackendOpenMode::ExistingDatabase)
        ->ExecuteScript(QStringLiteral("UPDATE dvr_tarsen_users SET lease_renewed = "
                                       "strftime('%Y-%m-%d %H:%M:%f', 'now', '-%1 seconds');")
                            .arg(seconds));
  }
  QString holderName() const { return LoginHolderName(ReadComputerName(), server_->ID()); }

  std::unique_ptr<DvrSimulator> dvr_;
  std::shared_ptr<clsVistrand> server_;
  QStringList sCmd_;
};

TEST_F(LoginLeaseTest, TheServerObjectHoldsItsLoginUnderItsOwnNameAndRenewsTheLease) {
  EXPECT_TRUE(
      loginLine().contains(QStringLiteral(", holder ") + holderName() + QStringLiteral(", lease age ")))
      << qPrintable(loginLine());
  EXPECT_TRUE(loginLine().endsWith(QStringLiteral(" s of 21 s"))) << qPrintable(loginLine());
  EXPECT_TRUE(server_->LoginLease().IsActive());

  ageLease(15);
  // The age is read on the database's clock a moment after it was set: a second boundary may fall
  // between, and the clock's day fractions may make the same millisecond a hair under 15 s.
  const QString aged = loginLine();
  EXPECT_TRUE(aged.contains(QStringLiteral("lease age 14 s")) ||
              aged.contains(QStringLiteral("lease age 15 s")) ||
              aged.contains(QStringLiteral("lease age 16 s")))
      << qPrintable(aged);
  server_->LoginLease().TimerLeaseRenewal();
  EXPECT_TRUE(loginLine().contains(QStringLiteral("lease age 0 s"))) << qPrintable(loginLine());
  // Renewed in time, the login is no other taker's.
  QString user, password;
  EXPECT_EQ(GetTarsenUser(dvrId, user, password, {}, {}, 0, {QStringLiteral("standby/2-3-9"), 7}),
            LoginPoolAnswer::NoneFree);
  EXPECT_FALSE(MainLogHas(QString::fromLatin1(kLostLease)));
}

TEST_F(LoginLeaseTest, ALeaseTakenOverIsSaidOnceAndTheLoginLeftToItsNewHolder) {
  ageLease(22);  // more than three periods of 7 s
  QString user, password;
  ASSERT_EQ(GetTarsenUser(dvrId, user, password, {}, {}, 0, {QStringLiteral("standby/2-3-9"), 7}),
            LoginPoolAnswer::Taken);
  EXPECT_EQ(user, kDvrUser);

  server_->LoginLease().TimerLeaseRenewal();
  server_->LoginLease().TimerLeaseRenewal();
  const QStringList lost = mainLogLines().filter(QString::fromLatin1(kLostLease));
  ASSERT_EQ(lost.size(), 1);
  EXPECT_TRUE(lost.front().contains(QStringLiteral("the lease on DVR login operator1 (DVR_ID_DVR_Config=")))
      << qPrintable(lost.front());
  EXPECT_TRUE(DisplayWindowAt(3)->blnUserReleased);
  // Closing gives nothing back: the login stays with the standby.
  DisplayWindowAt(3)->ConnectionClose();
  EXPECT_TRUE(loginLine().contains(QStringLiteral("holder standby/2-3-9"))) << qPrintable(loginLine());
}

// A lease that cannot be renewed in time ends the DVR session before it can
// lapse, so no other host logs in beside it; a lease taken over ends it too.
TEST_F(LoginLeaseTest, ALeaseThatMayLapseOrIsLostEndsTheDvrSessionAtOnce) {
  ASSERT_EQ(dvr_->loggedInCount(), 1);
  const qint64 start = MonotonicMilliseconds();
  qint64 now = start;
  SetMonotonicClock([&] { return now; });
  now = start + 10 * 1000;  // less than one and a half periods of 7 s
  EXPECT_EQ(server_->LoginLease().CheckLapse(), std::nullopt);
  now = start + 11 * 1000;  // in doubt: the database's answer to a renewal settles it, up to a deadline
  const auto deadline = server_->LoginLease().CheckLapse();
  ASSERT_TRUE(deadline);
  EXPECT_NEAR(double(*deadline), double(start + 17500), 1000.0);  // from the last renewal, before start
  EXPECT_FALSE(MainLogHas(QStringLiteral("may lapse before a renewal lands")));
  EXPECT_EQ(dvr_->loggedInCount(), 1);
  now = start + 17500;  // two and a half periods: the lease may lapse before any answer lands
  EXPECT_EQ(server_->LoginLease().CheckLapse(), std::nullopt);
  SetMonotonicClock({});
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("may lapse before a renewal lands")).size(), 1);
  EXPECT_TRUE(DisplayWindowAt(3)->blnUserReleased);
  EXPECT_TRUE(WaitUntil([&] { return dvr_->linkCount() == 0; }));
  // Its own holder takes the login back first once the database answers.
  EXPECT_TRUE(WaitUntil([&] { return dvr_->loggedInCount() == 1; }, 20000));
  EXPECT_TRUE(loginLine().contains(holderName())) << qPrintable(loginLine());

  // Given back under it: the next renewal finds it lost and closes the link at once.
  ASSERT_TRUE(DatabaseAdministration(ConnectionString()).ReleaseUser(dvrId, kDvrUser));
  server_->LoginLease().TimerLeaseRenewal();
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("ends its DVR session now")).size(), 1);
  EXPECT_TRUE(WaitUntil([&] { return dvr_->loggedInCount() == 0; }));
  EXPECT_EQ(dvr_->mostLoggedInPerLogin(), 1);
}

// Once the process closes, a session a lapse ends is closed for good: its
// login goes back (after the link is gone) and is not taken again, so that
// every login is free when the process ends.
TEST_F(LoginLeaseTest, ALapseWhileTheProcessClosesEndsTheSessionForGoodAndGivesTheLoginBack) {
  ProcessClosingBegins();
  const qint64 start = MonotonicMilliseconds();
  qint64 now = start + 18 * 1000;  // more than two and a half periods of 7 s
  SetMonotonicClock([&] { return now; });
  server_->LoginLease().CheckLapse();
  SetMonotonicClock({});
  const QStringList ended = mainLogLines().filter(QStringLiteral("may lapse before a renewal lands"));
  ASSERT_EQ(ended.size(), 1);
  EXPECT_TRUE(ended.front().contains(QStringLiteral("not taken again: the process is closing")))
      << qPrintable(ended.front());
  EXPECT_TRUE(WaitUntil([&] { return dvr_->linkCount() == 0; }));
  EXPECT_TRUE(loginLine().endsWith(QStringLiteral(": free"))) << qPrintable(loginLine());
  EXPECT_TRUE(WaitUntil([&] { return MainLogHas(QStringLiteral("no reconnect, the window is closing")); }))
      << qPrintable(mainLogLines().join(u'\n'));
  EXPECT_EQ(dvr_->loggedInCount(), 0);
  EXPECT_TRUE(loginLine().endsWith(QStringLiteral(": free"))) << qPrintable(loginLine());
}

// Closing, the login goes back only once the DVR has answered the Close and the
// link is gone: before, a standby host could take it and log in beside the
// session the DVR still holds.
TEST_F(LoginLeaseTest, ClosingGivesTheLoginBackOnlyOnceTheLinkIsGone) {
  const QString standby = QStringLiteral("standby/2-3-9");
  dvr_->faults().slowMs = 1500;  // the Close's answer takes its time
  server_->DeviceFormClose();
  const auto window = DisplayWindowAt(3);
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->TarsenAPI1->linkOpen());
  bool takenWhileLinkOpen = false;
  QString user, password;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const bool linkOpen = window->TarsenAPI1->linkOpen();
        const LoginPoolAnswer answer = GetTarsenUser(dvrId, user, password, {}, {}, 0, {standby, 7});
        if (answer == LoginPoolAnswer::Taken) takenWhileLinkOpen = linkOpen;
        return answer == LoginPoolAnswer::Taken;
      },
      15000));
  EXPECT_FALSE(takenWhileLinkOpen);
  EXPECT_TRUE(window->blnUserReleased);
  EXPECT_TRUE(loginLine().contains(QStringLiteral("holder ") + standby)) << qPrintable(loginLine());
}

// An event loop held up for longer than one and a half periods (a long pass
// of work) finds its leases in doubt: it asks the database, and a lease the
// database renews keeps its session; one it cannot renew in time ends at the
// deadline, before the lease can lapse.
TEST_F(LoginLeaseTest, ALeaseInDoubtAfterABusyLoopIsJudgedByTheDatabasesAnswer) {
  struct Case {
    const char* name;
    bool databaseAnswers;
    bool sessionEnds;
  };
  // Each case follows the one before: the last renewal is the previous case's round.
  qint64 lastRenewal = MonotonicMilliseconds();
  for (const Case& c :
       {Case{"the database renews it", true, false}, Case{"the database cannot be reached", false, true}}) {
    SCOPED_TRACE(c.name);
    if (!c.databaseAnswers)
      OpenDatabaseBackend(ConnectionString::Parse(ConnectionString()), BackendOpenMode::ExistingDatabase)
          ->ExecuteScript(QStringLiteral("ALTER TABLE dvr_tarsen_users RENAME TO dvr_tarsen_users_away;"));
    auto& round = LeaseRenewalRound::For(7);
    const qint64 start = lastRenewal;
    qint64 now = start + 12 * 1000;  // the loop was busy for 12 s: no round went out meanwhile
    lastRenewal = now;
    SetMonotonicClock([&] { return now; });
    round.TimerLeaseRenewalRound();
    EXPECT_TRUE(round.LapseDeadlineArmed());
    EXPECT_FALSE(DisplayWindowAt(3)->blnUserReleased) << "in doubt, not ended";
    ASSERT_TRUE(WaitUntil([&] { return !round.IsUnderWay(); }));
    now = start + 18 * 1000;  // the deadline: two and a half periods after the last renewal
    round.TimerLapseDeadline();
    SetMonotonicClock({});
    EXPECT_EQ(DisplayWindowAt(3)->blnUserReleased, c.sessionEnds);
    EXPECT_EQ(mainLogLines().filter(QStringLiteral("may lapse before a renewal lands")).size(),
              c.sessionEnds ? 1u : 0u);
    EXPECT_FALSE(round.LapseDeadlineArmed());
    if (c.databaseAnswers) {
      EXPECT_TRUE(loginLine().contains(QStringLiteral("lease age 0 s"))) << qPrintable(loginLine());
      EXPECT_EQ(dvr_->loggedInCount(), 1);
    } else {
      EXPECT_TRUE(WaitUntil([&] { return dvr_->linkCount() == 0; }));
    }
  }
}

// A close whose bound runs out (a DVR that never answers the Close) still
// ends with the login free: the process's teardown gives it back once the
// window and its link are gone.
TEST_F(LoginLeaseTest, ALoginStillHeldWhenTheCloseRunsOutGoesBackOnceTheLinkIsGone) {
  ProcessClosingBegins();
  dvr_->faults().silent = true;
  server_->DeviceFormClose();
  QCoreApplication::processEvents();
  EXPECT_FALSE(loginLine().endsWith(QStringLiteral(": free"))) << "the session is still open";
  server_.reset();
  Process().Teardown();
  EXPECT_TRUE(loginLine().endsWith(QStringLiteral(": free"))) << qPrintable(loginLine());
  EXPECT_TRUE(WaitUntil([&] { return dvr_->linkCount() == 0; }));
}

TEST_F(LoginLeaseTest, TheRoundOfItsPeriodRenewsTheLeaseOffTheEventLoop) {
  EXPECT_TRUE(LeaseRenewalRound::For(7).IsTicking());
  ageLease(15);
  LeaseRenewalRound::For(7).TimerLeaseRenewalRound();
  EXPECT_TRUE(LeaseRenewalRound::For(7).IsUnderWay());
  ASSERT_TRUE(WaitUntil([&] { return !LeaseRenewalRound::For(7).IsUnderWay(); }));
  EXPECT_TRUE(loginLine().contains(QStringLiteral("lease age 0 s"))) << qPrintable(loginLine());
  EXPECT_FALSE(MainLogHas(QString::fromLatin1(kLostLease)));
}

// A round gone before its answers come back (its period's last server object
// gone) drops them: they must not reach the round's memory (the sanitizers would see it).
TEST_F(LoginLeaseTest, ARoundGoneBeforeItsAnswersComeBackDropsThem) {
  auto round = std::make_unique<LeaseRenewalRound>(7);
  round->Join(server_->LoginLease());
  ageLease(15);
  round->TimerLeaseRenewalRound();
  ASSERT_TRUE(round->IsUnderWay());
  round.reset();
  // Answers come back in the order asked: once this one is here, the round's came and went.
  auto fence = std::make_shared<bool>(false);
  Database().lookups->Ask(
      std::weak_ptr<bool>(fence), [](DatabaseConnection&) { return true; },
      [](bool& answered, bool answer) { answered = answer; });
  ASSERT_TRUE(WaitUntil([&] { return *fence; }));
  EXPECT_TRUE(loginLine().contains(QStringLiteral("lease age 0 s"))) << qPrintable(loginLine());
  EXPECT_FALSE(MainLogHas(QString::fromLatin1(kLostLease)));
}

TEST_F(LoginLeaseTest, ALeaseTheRoundFindsTakenOverIsCheckedAgainAndSaidOnce) {
  ageLease(22);
  QString user, password;
  ASSERT_EQ(GetTarsenUser(dvrId, user, password, {}, {}, 0, {QStringLiteral("standby/2-3-9"), 7}),
            LoginPoolAnswer::Taken);
  for (int round = 0; round < 2; ++round) {
    LeaseRenewalRound::For(7).TimerLeaseRenewalRound();
    ASSERT_TRUE(WaitUntil([&] { return !LeaseRenewalRound::For(7).IsUnderWay(); }));
  }
  EXPECT_EQ(mainLogLines().filter(QString::fromLatin1(kLostLease)).size(), 1);
  EXPECT_TRUE(DisplayWindowAt(3)->blnUserReleased);
  EXPECT_TRUE(loginLine().contains(QStringLiteral("holder standby/2-3-9"))) << qPrintable(loginLine());
}

TEST_F(LoginLeaseTest, ARoundThatCannotRenewIsSaidOnceAndItsRecoveryOnce) {
  const auto script = [&](const char* sql) {
    OpenDatabaseBackend(ConnectionString::Parse(ConnectionString()), BackendOpenMode::ExistingDatabase)
        ->ExecuteScript(QString::fromLatin1(sql));
  };
  const auto round = [&] {
    LeaseRenewalRound::For(7).TimerLeaseRenewalRound();
    ASSERT_TRUE(WaitUntil([&] { return !LeaseRenewalRound::For(7).IsUnderWay(); }));
  };
  script("ALTER TABLE dvr_tarsen_users RENAME TO dvr_tarsen_users_away;");
  round();
  round();
  const QStringList failed =
      mainLogLines().filter(QStringLiteral("cannot be renewed, each stands until it lapses"));
  ASSERT_EQ(failed.size(), 1) << qPrintable(mainLogLines().join(u'\n'));
  EXPECT_TRUE(failed.front().contains(QStringLiteral("the leases on 1 DVR login(s)")))
      << qPrintable(failed.front());
  EXPECT_FALSE(DisplayWindowAt(3)->blnUserReleased);  // a failure is no loss: the lease stands

  script("ALTER TABLE dvr_tarsen_users_away RENAME TO dvr_tarsen_users;");
  ageLease(15);
  round();
  round();
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("the leases on the DVR logins are renewed again")).size(),
            1);
  EXPECT_TRUE(loginLine().contains(QStringLiteral("lease age 0 s"))) << qPrintable(loginLine());
}

class LoginLeaseStartTest : public ServerFixture {};

TEST_F(LoginLeaseStartTest, AStartThatFailsAfterTheTakeStillRenewsTheLeaseOfItsLinkedWindow) {
  DvrSimulator dvr(DvrSettings());
  ASSERT_TRUE(dvr.listen());
  QTcpServer taken;  // the workstation port, in use
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  sCmd[2] = sCmd[3] = QString::number(dvr.port());
  sCmd[4] = QString::number(taken.serverPort());
  EXPECT_FALSE(Start(server, sCmd));
  ASSERT_TRUE(WaitUntil([&] { return server->Connected(); }));
  EXPECT_TRUE(server->LoginLease().IsActive());
}

}  // namespace
}  // namespace vistrand::test
