#include "hostdb/loginpool/TarsenUserPool.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <thread>

#include "com/HostReferences.h"
#include "foundation/FailureTrap.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseTestFixture.h"
#include "hostdb/loginpool/LoginPoolCapabilities.h"
#include "watch/SiteWatch.h"

namespace vistrand::test {
namespace {

class ResourceProduct : public HostObject {
 public:
  QString GetResourceString(std::int32_t id) override { return QStringLiteral("resource %1").arg(id); }
};

class TarsenUserPoolTest : public DatabaseTestFixture {
 protected:
  void SetUp() override {
    DatabaseTestFixture::SetUp();
    Host().oOrvinta = std::make_shared<ResourceProduct>();
  }
  void TearDown() override {
    Host().oOrvinta.reset();
    DatabaseTestFixture::TearDown();
  }
  QString take(std::int32_t dvr = kDvr, const LoginHolder& holder = {}) {
    QString user, password;
    lastAnswer_ = GetTarsenUser(dvr, user, password, {}, {}, 0, holder);
    const bool taken = static_cast<bool>(lastAnswer_);
    EXPECT_EQ(taken, !user.isEmpty());
    if (taken) lastPassword_ = password;
    return user;
  }
  // Makes the lease on a login as old as if its holder had not renewed it for that long.
  void ageLease(const QString& user, int seconds) {
    setSecondsAgo(QStringLiteral("dvr_tarsen_users"), QStringLiteral("lease_renewed"),
                  QStringLiteral("user_name"), user, seconds);
  }
  QString loginLine(const QString& user) {
    return DatabaseAdministration(connectionString())
        .Listing()
        .filter(QStringLiteral("login ") + user)
        .value(0);
  }
  QString lastPassword_;
  LoginPoolAnswer lastAnswer_ = LoginPoolAnswer::Failed;
  const LoginHolder hostA_{QStringLiteral("host-a/1-0-9001"), 10};
  const LoginHolder hostB_{QStringLiteral("host-b/1-0-9002"), 10};
  const LoginHolder hostC_{QStringLiteral("host-c/1-0-9003"), 10};
};

TEST_P(TarsenUserPoolTest, TakesEveryFreeLoginOnceThenReportsNoneSilently) {
  EXPECT_EQ(take(), QStringLiteral("op1"));
  EXPECT_EQ(lastPassword_, QStringLiteral("encrypted-1"));
  EXPECT_EQ(take(), QStringLiteral("op2"));
  EXPECT_EQ(take(), QString());
  EXPECT_EQ(lastAnswer_, LoginPoolAnswer::NoneFree);
  EXPECT_TRUE(logLinesWith(QStringLiteral("???")).isEmpty());
  EXPECT_EQ(
      logLinesWith(QStringLiteral("modTarsenAll, GetTarsenUser()-0 BEGIN, localID_DVR_Config=1;")).size(), 3);
  EXPECT_EQ(logLinesWith(QStringLiteral("modTarsenAll, GetTarsenUser()-0 DONE, UserName=op2;")).size(), 1);
  // The second trace line puts the procedure call on a line of its own.
  EXPECT_EQ(mainLogLines()
                .filter(QStringLiteral("usp_DVR_Tarsen_Users_Select @CmdIndex=9, @ID_DVR_Config=1;"))
                .size(),
            3);
}

TEST_P(TarsenUserPoolTest, ReleasedLoginIsTakenAgain) {
  ASSERT_EQ(take(), QStringLiteral("op1"));
  ASSERT_EQ(take(), QStringLiteral("op2"));
  EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 3));
  EXPECT_EQ(logLinesWith(QStringLiteral(
                             "modTarsenAll, ReleaseTarsenUser()-3 BEGIN, localID_DVR_Config=1, UserName=op1, "
                             "(oConnection Is Nothing)=False;"))
                .size(),
            1);
  EXPECT_EQ(take(), QStringLiteral("op1"));
  EXPECT_EQ(take(), QString());
}

TEST_P(TarsenUserPoolTest, LoginWithoutUserNameIsRefusedWithTheHostsText) {
  DatabaseAdministration admin(connectionString());
  const std::int32_t dvr =
      admin.AddDvr(QStringLiteral("10.1.1.21"), QStringLiteral("Yard"), QStringLiteral("A200"));
  admin.AddUser(dvr, QString(), QStringLiteral("encrypted"));
  EXPECT_EQ(take(dvr), QString());
  EXPECT_EQ(lastAnswer_, LoginPoolAnswer::Failed);
  EXPECT_EQ(
      logLinesWith(QStringLiteral("\tmodTarsenAll, GetTarsenUser()-0 , ??? ERROR, resource 3581;")).size(),
      1);
}

TEST_P(TarsenUserPoolTest, DatabaseFailureIsTracedAndReported) {
  Database().oConnection.reset();
  EXPECT_EQ(take(), QString());
  EXPECT_EQ(lastAnswer_, LoginPoolAnswer::Failed);
  EXPECT_EQ(RenewTarsenUser(kDvr, QStringLiteral("op1"), hostA_), LeaseRenewal::Failed);
  EXPECT_EQ(
      logLinesWith(QStringLiteral("modTarsenAll, GetTarsenUser()-0 ??? Database access error 1")).size(), 1);
  EXPECT_FALSE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 2));
  EXPECT_EQ(logLinesWith(QStringLiteral("(oConnection Is Nothing)=True;")).size(), 1);
  EXPECT_EQ(
      logLinesWith(QStringLiteral("modTarsenAll, ReleaseTarsenUser()-2 ??? Database access error 1")).size(),
      1);
}

TEST_P(TarsenUserPoolTest, AHolderThatTakesAgainGetsItsOwnLoginBackAtOnce) {
  EXPECT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
  EXPECT_EQ(take(kDvr, hostB_), QStringLiteral("op2"));
  // Host A's server object starts again (after a crash: nothing was given back).
  EXPECT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
  EXPECT_EQ(take(kDvr, hostB_), QStringLiteral("op2"));
  EXPECT_EQ(take(kDvr, hostC_), QString());
  EXPECT_EQ(lastAnswer_, LoginPoolAnswer::NoneFree);
  EXPECT_TRUE(
      loginLine(QStringLiteral("op1")).contains(QStringLiteral(", holder host-a/1-0-9001, lease age ")))
      << qPrintable(loginLine(QStringLiteral("op1")));
  EXPECT_TRUE(loginLine(QStringLiteral("op1")).endsWith(QStringLiteral(" s of 30 s")))
      << qPrintable(loginLine(QStringLiteral("op1")));
}

TEST_P(TarsenUserPoolTest, ALeaseNotRenewedForThreePeriodsIsFreeForAnyTaker) {
  const struct {
    const char* name;
    int ageSeconds;  // hostA_'s period is 10 s
    bool renewFirst;
    bool takenOver;
  } cases[] = {
      {"two periods old", 20, false, false},
      {"just short of three periods", 29, false, false},
      {"more than three periods old", 31, false, true},
      {"long lapsed", 3600, false, true},
      {"lapsed, then renewed before the taker came", 3600, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freeLogins();
    ASSERT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
    ASSERT_EQ(take(kDvr, hostB_), QStringLiteral("op2"));
    ageLease(QStringLiteral("op1"), c.ageSeconds);
    if (c.renewFirst) {
      EXPECT_EQ(RenewTarsenUser(kDvr, QStringLiteral("op1"), hostA_), LeaseRenewal::Renewed);
    }
    EXPECT_EQ(take(kDvr, hostC_), c.takenOver ? QStringLiteral("op1") : QString());
    if (!c.takenOver) continue;
    EXPECT_TRUE(loginLine(QStringLiteral("op1")).contains(QStringLiteral("holder host-c/")));
    // The old holder learns at its next renewal, and its late release leaves the new holder's login alone.
    EXPECT_EQ(RenewTarsenUser(kDvr, QStringLiteral("op1"), hostA_), LeaseRenewal::Lost);
    EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 1, hostA_));
    EXPECT_TRUE(loginLine(QStringLiteral("op1")).contains(QStringLiteral("holder host-c/")));
    EXPECT_EQ(RenewTarsenUser(kDvr, QStringLiteral("op1"), hostC_), LeaseRenewal::Renewed);
  }
}

TEST_P(TarsenUserPoolTest, ReleaseFreesTheLoginAndEndsItsLease) {
  ASSERT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
  EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 1, hostA_));
  EXPECT_EQ(loginLine(QStringLiteral("op1")), QStringLiteral("  login op1: free"));
  EXPECT_EQ(RenewTarsenUser(kDvr, QStringLiteral("op1"), hostA_), LeaseRenewal::Lost);
  EXPECT_EQ(take(kDvr, hostB_), QStringLiteral("op1"));
  // The tool's release, without a holder, frees whoever holds it.
  EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 0));
  EXPECT_EQ(loginLine(QStringLiteral("op1")), QStringLiteral("  login op1: free"));
}

// A SIGTERM closes every DVR in one pass: their logins go back together when
// the batch ends, each only while its holder holds it, and free for the next taker.
TEST_P(TarsenUserPoolTest, LoginsGivenBackInABatchAreFreeWhenItEnds) {
  ASSERT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
  ASSERT_EQ(take(kDvr, hostB_), QStringLiteral("op2"));
  {
    const LoginReleaseBatch outer;
    {
      const LoginReleaseBatch inner;  // a batch inside another waits for the outer one
      EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 2, hostA_));
    }
    EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op2"), 2, hostC_));  // not op2's holder
    EXPECT_NE(loginLine(QStringLiteral("op1")), QStringLiteral("  login op1: free")) << "held until the end";
  }
  EXPECT_EQ(loginLine(QStringLiteral("op1")), QStringLiteral("  login op1: free"));
  EXPECT_NE(loginLine(QStringLiteral("op2")), QStringLiteral("  login op2: free")) << "still hostB_'s";
  EXPECT_EQ(RenewTarsenUser(kDvr, QStringLiteral("op1"), hostA_), LeaseRenewal::Lost);
  EXPECT_EQ(RenewTarsenUser(kDvr, QStringLiteral("op2"), hostB_), LeaseRenewal::Renewed);
  EXPECT_EQ(take(kDvr, hostC_), QStringLiteral("op1"));
  EXPECT_TRUE(logLinesWith(QStringLiteral("???")).isEmpty());
}

TEST_P(TarsenUserPoolTest, ABatchThatCannotBeGivenBackSaysEachLoginAsWithoutOne) {
  ASSERT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
  ASSERT_EQ(take(kDvr, hostB_), QStringLiteral("op2"));
  {
    const LoginReleaseBatch batch;
    EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 2, hostA_));
    EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op2"), 2, hostB_));
    Database().oConnection.reset();  // the database is gone before the batch ends
  }
  EXPECT_EQ(
      logLinesWith(QStringLiteral("modTarsenAll, ReleaseTarsenUser()-0 ??? Database access error 1")).size(),
      2);
  EXPECT_TRUE(Database().releasesHeld.empty());
}

// A close that lasts seconds keeps one batch open and gives back what it holds
// every so often: each give-back is one transaction, the batch stays open, and
// one that fails gives its logins back one by one instead of holding them again.
TEST_P(TarsenUserPoolTest, AnOpenBatchGivesBackWhatItHoldsWhenAskedAndStaysOpen) {
  ASSERT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
  ASSERT_EQ(take(kDvr, hostB_), QStringLiteral("op2"));
  const LoginReleaseBatch batch;
  EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 2, hostA_));
  GiveBackHeldLogins();
  EXPECT_EQ(loginLine(QStringLiteral("op1")), QStringLiteral("  login op1: free"));
  EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op2"), 2, hostB_));
  EXPECT_NE(loginLine(QStringLiteral("op2")), QStringLiteral("  login op2: free"))
      << "held, the batch is open";
  Database().oConnection.reset();
  GiveBackHeldLogins();
  EXPECT_EQ(
      logLinesWith(QStringLiteral("modTarsenAll, ReleaseTarsenUser()-0 ??? Database access error 1")).size(),
      1);
  EXPECT_TRUE(Database().releasesHeld.empty());
}

// The renewal round of every login a process holds: one transaction for all of
// them, an answer per login; a login the database refuses fails alone.
TEST_P(TarsenUserPoolTest, ARenewalRoundAnswersEachLoginInOneTransaction) {
  DatabaseAdministration(connectionString())
      .AddUser(kDvr, QStringLiteral("op3"), QStringLiteral("encrypted-3"));
  ASSERT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
  ASSERT_EQ(take(kDvr, hostB_), QStringLiteral("op2"));
  ASSERT_EQ(take(kDvr, hostC_), QStringLiteral("op3"));
  // A database that refuses one row: every update of op3 fails.
  const QString refuseOp3 =
      scratch().kind() == DatabaseKind::Sqlite
          ? QStringLiteral(
                "CREATE TRIGGER refuse_op3 BEFORE UPDATE ON dvr_tarsen_users "
                "WHEN old.user_name = 'op3' BEGIN SELECT RAISE(ABORT, 'op3 is refused'); END;")
          : QStringLiteral(
                "CREATE FUNCTION refuse_op3() RETURNS trigger LANGUAGE plpgsql AS "
                "$$ BEGIN RAISE EXCEPTION 'op3 is refused'; END $$;"
                "CREATE TRIGGER refuse_op3 BEFORE UPDATE ON dvr_tarsen_users FOR EACH ROW "
                "WHEN (old.user_name = 'op3') EXECUTE FUNCTION refuse_op3();");
  const std::vector<HeldLogin> round{{kDvr, QStringLiteral("op3"), hostC_},
                                     {kDvr, QStringLiteral("op1"), hostA_},
                                     {kDvr, QStringLiteral("op2"), hostA_}};  // op2 is hostB_'s
  const auto renewed = LeaseRenewal::Renewed, lost = LeaseRenewal::Lost, failed = LeaseRenewal::Failed;
  const struct {
    const char* name;
    bool refused;
    std::vector<LeaseRenewal> answers;
    std::int64_t databaseCalls;  // a transaction of its own is one call; one by one, one each
  } cases[] = {
      {"every row accepted", false, {renewed, renewed, lost}, 1},
      {"one row refused", true, {failed, renewed, lost}, 1 + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refused) {
      OpenDatabaseBackend(ConnectionString::Parse(connectionString()), BackendOpenMode::ExistingDatabase)
          ->ExecuteScript(refuseOp3);
    }
    ageLease(QStringLiteral("op1"), 3600);  // lapsed: the round's renewal alone keeps it from another taker
    DatabaseConnection worker;              // the look-up worker's own connection
    ASSERT_TRUE(worker.Open(connectionString()));
    (void)LookAtTarsenUsers(worker, kDvr);  // what the procedures declare, learnt before counting
    const std::int64_t callsBefore = Watch().databaseCallDuration.Read().count;
    QString failure;
    EXPECT_EQ(RenewTarsenUsers(worker, round, failure), c.answers);
    EXPECT_EQ(Watch().databaseCallDuration.Read().count - callsBefore, c.databaseCalls);
    EXPECT_EQ(failure.contains(QStringLiteral("op3 is refused")), c.refused) << qPrintable(failure);
    EXPECT_EQ(take(kDvr, LoginHolder{QStringLiteral("host-d/1-0-9004"), 10}), QString())
        << "op1's lease was renewed and stored";
    EXPECT_TRUE(loginLine(QStringLiteral("op2")).contains(QStringLiteral("holder host-b/")));
  }
}

// A database that cannot be reached fails every login of the round at once,
// without trying each: its leases stand until they lapse.
TEST_P(TarsenUserPoolTest, ARenewalRoundWithoutItsDatabaseFailsEveryLoginOnce) {
  DatabaseConnection closed;
  const std::int64_t callsBefore = Watch().databaseCallDuration.Read().count;
  QString failure;
  EXPECT_EQ(
      RenewTarsenUsers(closed, {{kDvr, QStringLiteral("op1"), hostA_}, {kDvr, QStringLiteral("op2"), hostA_}},
                       failure),
      std::vector<LeaseRenewal>(2, LeaseRenewal::Failed));
  EXPECT_FALSE(failure.isEmpty());
  EXPECT_EQ(Watch().databaseCallDuration.Read().count, callsBefore);
  QString none;
  EXPECT_TRUE(RenewTarsenUsers(closed, {}, none).empty());
  EXPECT_TRUE(none.isEmpty());
}

// An operator's release under a live holder: the holder finds out at its next
// renewal and ends its session; until it has had two periods for that, no
// other taker gets the login, so the DVR never sees it logged in twice.
TEST_P(TarsenUserPoolTest, ALoginReleasedUnderItsHolderWaitsTwoOfItsPeriodsForAnotherTaker) {
  const struct {
    const char* name;
    int secondsSinceRenewal;  // hostA_'s period is 10 s
    bool free;
  } cases[] = {
      {"just released", 0, false},
      {"one period later", 11, false},
      {"just short of two periods", 19, false},
      {"two periods later", 21, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freeLogins();
    ASSERT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
    ASSERT_EQ(take(kDvr, hostB_), QStringLiteral("op2"));
    EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 0));  // vistrand db release-user
    EXPECT_EQ(RenewTarsenUser(kDvr, QStringLiteral("op1"), hostA_), LeaseRenewal::Lost);
    ageLease(QStringLiteral("op1"), c.secondsSinceRenewal);
    EXPECT_EQ(take(kDvr, hostC_), c.free ? QStringLiteral("op1") : QString());
    EXPECT_EQ(lastAnswer_, c.free ? LoginPoolAnswer::Taken : LoginPoolAnswer::NoneFree);
  }
  // Its own holder giving it back frees it at once.
  freeLogins();
  ASSERT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
  EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 1, hostA_));
  EXPECT_EQ(take(kDvr, hostC_), QStringLiteral("op1"));
}

TEST_P(TarsenUserPoolTest, ListingSaysWhenALeaseHasLapsed) {
  ASSERT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
  ageLease(QStringLiteral("op1"), 100);
  const QString line = loginLine(QStringLiteral("op1"));
  // The age is whole seconds between two readings of the database's clock, so
  // a second either side of 100 depends only on where the readings fall.
  static const QRegularExpression lapsed(
      QStringLiteral(", lease age (99|100|101) s of 30 s \\(lapsed: free for any taker\\)$"));
  EXPECT_TRUE(lapsed.match(line).hasMatch()) << qPrintable(line);
}

// Two servers starting at the same moment, each on its own connection.
TEST_P(TarsenUserPoolTest, TwoConnectionsNeverTakeTheSameLogin) {
  constexpr int kLogins = 40;
  DatabaseAdministration admin(connectionString());
  const std::int32_t dvr =
      admin.AddDvr(QStringLiteral("10.1.1.22"), QStringLiteral("Gate"), QStringLiteral("A300"));
  for (int i = 0; i < kLogins; ++i)
    admin.AddUser(dvr, QStringLiteral("user%1").arg(i, 2, 10, QChar(u'0')), {});

  struct Taker {
    QStringList taken;
    QString failure;
  } takers[2];
  auto takeAll = [&](Taker& taker) {
    try {
      DatabaseConnection connection;
      connection.OpenOrFail(connectionString());
      const std::vector<BoundParameter> parameters = {{QStringLiteral("@CmdIndex"), 9},
                                                      {QStringLiteral("@ID_DVR_Config"), dvr}};
      for (int attempt = 0; attempt < kLogins; ++attempt) {
        const RecordSet rows =
            connection.Execute(QStringLiteral("usp_DVR_Tarsen_Users_Select"), parameters).records;
        if (rows.AtEnd()) break;
        taker.taken << rows.Text(QStringLiteral("UserName"));
      }
    } catch (const Failure& failure) {
      taker.failure = failure.description();
    }
  };
  std::thread first(takeAll, std::ref(takers[0]));
  std::thread second(takeAll, std::ref(takers[1]));
  first.join();
  second.join();

  ASSERT_TRUE(takers[0].failure.isEmpty()) << qPrintable(takers[0].failure);
  ASSERT_TRUE(takers[1].failure.isEmpty()) << qPrintable(takers[1].failure);
  const QStringList all = takers[0].taken + takers[1].taken;
  EXPECT_EQ(all.size(), kLogins);
  EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), kLogins);
}

INSTANTIATE_TEST_SUITE_P(Backends, TarsenUserPoolTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

// A host database whose login procedures are the host product's own: only
// @ID_DVR_Config to take and @UserName to give back, no variant 2.
class OriginalProceduresTest : public TarsenUserPoolTest {
 protected:
  void TearDown() override {
    ForgetLoginPoolCapabilities();
    TarsenUserPoolTest::TearDown();
  }
  void SetUp() override {
    TarsenUserPoolTest::SetUp();
    ForgetLoginPoolCapabilities();
    const QString sqlite = QStringLiteral(
        "DELETE FROM procedures WHERE name IN ('usp_DVR_Tarsen_Users_Select', 'usp_DVR_Tarsen_Users_Update');"
        "INSERT INTO procedures (name, cmd_index, body) VALUES"
        "('usp_DVR_Tarsen_Users_Select', 9,"
        " 'UPDATE dvr_tarsen_users SET taken = 1 WHERE rowid = (SELECT rowid FROM dvr_tarsen_users"
        "   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND taken = 0 ORDER BY user_name LIMIT 1)"
        "  RETURNING user_name AS UserName, password AS Password'),"
        "('usp_DVR_Tarsen_Users_Update', 1,"
        " 'UPDATE dvr_tarsen_users SET taken = 0"
        "   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND user_name = @UserName"
        "  RETURNING user_name AS UserName');");
    const QString postgres = QStringLiteral(
        "DROP FUNCTION \"usp_DVR_Tarsen_Users_Select\"; DROP FUNCTION \"usp_DVR_Tarsen_Users_Update\";"
        "CREATE FUNCTION \"usp_DVR_Tarsen_Users_Select\"(\"CmdIndex\" smallint DEFAULT NULL,"
        "  \"ID_DVR_Config\" integer DEFAULT NULL) RETURNS TABLE(\"UserName\" varchar, \"Password\" varchar)"
        " LANGUAGE sql AS $$ UPDATE dvr_tarsen_users u SET taken = true WHERE u.user_name = (SELECT "
        "f.user_name"
        "  FROM dvr_tarsen_users f WHERE f.id_dvr_config = \"ID_DVR_Config\" AND NOT f.taken ORDER BY"
        "  f.user_name LIMIT 1) AND u.id_dvr_config = \"ID_DVR_Config\""
        "  RETURNING u.user_name::varchar, u.password::varchar $$;"
        "CREATE FUNCTION \"usp_DVR_Tarsen_Users_Update\"(\"CmdIndex\" smallint DEFAULT NULL,"
        "  \"ID_DVR_Config\" integer DEFAULT NULL, \"UserName\" varchar DEFAULT NULL)"
        " RETURNS TABLE(\"UserName\" varchar) LANGUAGE sql AS $$ UPDATE dvr_tarsen_users u SET taken = false"
        "  WHERE u.id_dvr_config = \"ID_DVR_Config\" AND u.user_name = \"UserName\""
        "  RETURNING u.user_name::varchar $$;");
    OpenDatabaseBackend(ConnectionString::Parse(connectionString()), BackendOpenMode::ExistingDatabase)
        ->ExecuteScript(scratch().kind() == DatabaseKind::Sqlite ? sqlite : postgres);
  }
};

TEST_P(OriginalProceduresTest, TheLoginPoolTakesAndGivesBackWithoutLeases) {
  // Taken as a server object takes, holder and all: the procedures are asked what they declare.
  EXPECT_EQ(take(kDvr, hostA_), QStringLiteral("op1"));
  EXPECT_EQ(lastPassword_, QStringLiteral("encrypted-1"));
  EXPECT_EQ(take(kDvr, hostB_), QStringLiteral("op2"));
  EXPECT_EQ(take(kDvr, hostC_), QString());
  EXPECT_EQ(lastAnswer_, LoginPoolAnswer::NoneFree);
  // Nothing to renew, and no renewal fails.
  EXPECT_EQ(RenewTarsenUser(kDvr, QStringLiteral("op1"), hostA_), LeaseRenewal::Renewed);
  QString failure;
  EXPECT_EQ(RenewTarsenUsers(*Database().oConnection, {{kDvr, QStringLiteral("op1"), hostA_}}, failure),
            std::vector<LeaseRenewal>{LeaseRenewal::Renewed});
  EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
  // A crash gives nothing back, and no holder can be told ended: the login waits for db release-user.
  EXPECT_EQ(GiveBackLoginsOfEndedHolders(kDvr, QStringLiteral("host-a"), QStringLiteral("1-0-9001")), 0);
  EXPECT_EQ(take(kDvr, hostA_), QString());
  // Given back with @UserName, it is free again.
  EXPECT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 1, hostA_));
  EXPECT_EQ(take(kDvr, hostC_), QStringLiteral("op1"));
  EXPECT_TRUE(mainLogLines().filter(QStringLiteral("Database access error")).isEmpty())
      << qPrintable(mainLogLines().join(u'\n'));
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("declare no leases")).size(), 1)
      << qPrintable(mainLogLines().join(u'\n'));
  EXPECT_FALSE(LoginLeasesKnownOn());
}

INSTANTIATE_TEST_SUITE_P(Backends, OriginalProceduresTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

}  // namespace
}  // namespace vistrand::test
