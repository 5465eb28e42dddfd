/*
 * Tests how hosts sharing one database announce themselves by a beaten row, how stale rows are
 * told and removed, and how a host's share limits the logins it takes. Rows are written with
 * BeatHost, aged by the fixture instead of by waiting, and read back with ListLiveHosts. The take
 * test sets up the share state by hand, then goes through the same take and release calls against
 * the database. A last test, without a database, covers the text form of a DVR list.
 */
#include "hostdb/loginpool/HostHeartbeat.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "foundation/Clock.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseTestFixture.h"
#include "hostdb/DatabaseWorker.h"
#include "hostdb/loginpool/HostShares.h"
#include "hostdb/loginpool/LoginHolder.h"
#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand::test {
namespace {

const QString kComputer = QStringLiteral("test-computer");

class HostHeartbeatTest : public DatabaseTestFixture {
 protected:
  void TearDown() override {
    // Shares() outlives a single test, so the name, configuration and view set by one test would
    // otherwise limit the takes of the next.
    Shares().Reset();
    DatabaseTestFixture::TearDown();
  }
  DatabaseConnection& connection() { return *Database().oConnection; }
  static LiveHost beat(const QString& name, std::vector<std::int32_t> dvrs, std::vector<std::int32_t> serving,
                       std::int32_t leaseSeconds = 5) {
    return LiveHost{name, leaseSeconds, 0, std::move(dvrs), std::move(serving)};
  }
  static QStringList names(const std::vector<LiveHost>& hosts) {
    QStringList list;
    for (const auto& host : hosts) list << host.name;
    return list;
  }
  // Makes the row's last beat as old as if its host had stopped that long ago.
  void ageBeat(const QString& host, int seconds) {
    setSecondsAgo(QStringLiteral("dvr_hosts"), QStringLiteral("beat"), QStringLiteral("host"), host, seconds);
  }
};

TEST_P(HostHeartbeatTest, ABeatMakesOrRenewsTheHostsOneRowAndACleanExitRemovesIt) {
  ASSERT_TRUE(HostHeartbeatsDeclaredOn(connection()));
  const QString self = HostRowName(kComputer);
  EXPECT_TRUE(self.startsWith(kComputer + QStringLiteral("/host@"))) << qPrintable(self);
  BeatHost(connection(), beat(self, {3, 1, 2}, {1}));
  BeatHost(connection(), beat(QStringLiteral("other/host@x.1.1"), {1, 2, 3}, {2, 3}));
  BeatHost(connection(), beat(self, {1, 2, 3, 4}, {1, 4}, 7));  // the next period: the same row

  const auto hosts = ListLiveHosts(connection());
  // The rows come in name order, not in order of beating: "other" precedes "test-computer"
  // although self beat first. That makes hosts[1] this host, with the values of its second beat
  // and not a mix of both.
  ASSERT_EQ(names(hosts), (QStringList{QStringLiteral("other/host@x.1.1"), self}));
  EXPECT_EQ(hosts[1].dvrs, (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(hosts[1].serving, (std::vector<std::int32_t>{1, 4}));
  EXPECT_EQ(hosts[1].leaseSeconds, 7);
  // The age depends on how fast the test runs, so only a wide range is checked: not negative, and
  // under a minute.
  EXPECT_GE(hosts[1].beatAgeMs, 0);
  EXPECT_LT(hosts[1].beatAgeMs, 60000);

  // db list shows the live hosts after the DVRs.
  const QStringList listing = DatabaseAdministration(connectionString()).Listing();
  // The row name is escaped because it holds dots, which a pattern would match with any character.
  // The figures are those of the latest beat: four DVRs configured, two of them served.
  EXPECT_EQ(listing
                .filter(QRegularExpression(QStringLiteral("^host ") + QRegularExpression::escape(self) +
                                           QStringLiteral(": live, last beat \\d+ ms ago, configured for 4 "
                                                          "DVR\\(s\\), serving 2$")))
                .size(),
            1)
      << qPrintable(listing.join(u'\n'));

  RemoveHostRow(connection(), self);
  EXPECT_EQ(names(ListLiveHosts(connection())), QStringList{QStringLiteral("other/host@x.1.1")});
}

TEST_P(HostHeartbeatTest, ARowNotBeatenForThreePeriodsIsAHostGone) {
  // The part before the first dot of this process's token. The ended row below carries it too, so
  // that it reads as a process of this same boot, whose id can be looked up.
  const QString boot = ProcessHolderToken().section(u'.', 0, 0);
  const QString live = QStringLiteral("elsewhere/host@b.1.1");
  const QString late = QStringLiteral("late/host@b.2.2");
  const QString gone = QStringLiteral("gone/host@b.3.3");
  // A process of this computer that has ended (no process has that id), its row still fresh.
  const QString ended = kComputer + QStringLiteral("/host@") + boot + QStringLiteral(".2147483000.1");
  // With a period of 2 s a row counts as live for up to 6 s, and the ages of 5 and 7 s set below
  // fall on either side.
  for (const QString& host : {live, late, gone, ended}) BeatHost(connection(), beat(host, {1}, {1}, 2));
  ageBeat(late, 5);  // two and a half periods: still live
  ageBeat(gone, 7);  // three and a half: gone
  // The list goes by age alone, so the ended process still shows while its beat is fresh.
  EXPECT_EQ(names(ListLiveHosts(connection())), (QStringList{live, late, ended}));

  // Two rules remove a row: gone is too old, whichever computer it came from, while ended is still
  // fresh but names a process of this computer that no longer runs. The late row meets neither and
  // stays.
  const QStringList removed = RemoveRowsOfGoneHosts(connection(), kComputer);
  EXPECT_EQ(removed, (QStringList{gone, ended}));
  EXPECT_EQ(names(ListLiveHosts(connection())), (QStringList{live, late}));
}

TEST_P(HostHeartbeatTest, ATakeBeyondTheHostsShareTakesNothing) {
  // Two live hosts for the one DVR of the fixture and one other: this host's share is one.
  HostShares& shares = Shares();
  // Two DVRs split between two hosts give a share of one, and the view says this host already
  // serves DVR 2, so it is full. The view carries the present time because a DVR served by nobody
  // may be taken beyond the share once the grace has run.
  shares.SetSelfName(QStringLiteral("self"));
  shares.SetPeriodMs(1000);
  shares.SetConfigured({kDvr, 2});
  shares.Update({LiveHost{QStringLiteral("b"), 1, 0, {kDvr, 2}, {}}}, {2}, MonotonicMilliseconds());
  const LoginHolder holder{QStringLiteral("self/1-0-9001"), 5};
  QString user, password;
  // NoneFree here comes from the share and not from the pool, as the loop below shows by finding
  // the DVR's logins untaken.
  EXPECT_EQ(GetTarsenUser(kDvr, user, password, {}, {}, 0, holder), LoginPoolAnswer::NoneFree);
  EXPECT_TRUE(user.isEmpty());
  // Nothing was taken in the database: both logins are free for the other host.
  for (RecordSet rows = RunProcedure(connection(), QStringLiteral("usp_DVR_Tarsen_Users_Select"), 1,
                                     {{QStringLiteral("@ID_DVR_Config"), QString::number(kDvr)}});
       !rows.AtEnd(); rows.MoveNext())
    EXPECT_EQ(rows.Field(QStringLiteral("blnTaken")).toInt(), 0)
        << qPrintable(rows.Text(QStringLiteral("UserName")));

  // Below its share again (it gave DVR 2 back): it takes, and counts what it serves.
  ASSERT_TRUE(ReleaseTarsenUser(2, QStringLiteral("op1"), 0, holder));
  // The release lowered the count from one to zero without a new view, which puts the host below
  // its share of one.
  EXPECT_EQ(shares.figures().serving, 0);
  EXPECT_EQ(GetTarsenUser(kDvr, user, password, {}, {}, 0, holder), LoginPoolAnswer::Taken);
  EXPECT_EQ(user, QStringLiteral("op1"));
  // The take itself raises the count again, so a second DVR would be refused even before the next
  // view.
  EXPECT_EQ(shares.figures().serving, 1);
}

// Runs each test of the fixture once on either kind of database.
INSTANTIATE_TEST_SUITE_P(Backends, HostHeartbeatTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

TEST(DvrKeysTextTest, KeysAreReadBackAsWrittenAndAnythingElseIsLeftOut) {
  // Reading sorts the keys and drops repeats, so "30,2,2,1" gives 1, 2, 30. In the mixed case
  // blanks around a number are accepted, while x, -1, "5;6" and 99999999999, which exceeds 32
  // bits, are skipped one by one without losing the 7 after them.
  const struct {
    const char* text;
    std::vector<std::int32_t> keys;
  } cases[] = {
      {"1,2,30", {1, 2, 30}},
      {"", {}},
      {"30,2,2,1", {1, 2, 30}},
      {" 4 , x, -1, 5;6, 99999999999, 7", {4, 7}},
      {",,,", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadDvrKeys(QString::fromLatin1(c.text)), c.keys);
  }
  EXPECT_EQ(DvrKeysText({1, 2, 30}), QStringLiteral("1,2,30"));
}

}  // namespace
}  // namespace vistrand::test
