/*
 * Checks how a DVR's logins are taken from the database and released again, and what is traced on
 * the way. Taking a login changes the database, so the order of calls within a test matters: a
 * login handed out does not come back until it is released. Most tests go through take() and read
 * the log afterwards; the last one calls the stored procedure directly from two threads.
 */
#include "foundation/database/TarsenUserPool.h"

#include <gtest/gtest.h>

#include <QSet>
#include <thread>

#include "foundation/FailureTrap.h"
#include "foundation/HostReferences.h"
#include "foundation/database/DatabaseAdministration.h"
#include "foundation/database/DatabaseState.h"
#include "foundation/database/DatabaseTestFixture.h"

namespace vistrand::test {
namespace {

// Puts the id into the text it returns, so that a log line shows which resource was asked for:
// 3581 gives "resource 3581".
class ResourceProduct : public HostObject {
 public:
  QString GetResourceString(std::int32_t id) override { return QStringLiteral("resource %1").arg(id); }
};

class TarsenUserPoolTest : public DatabaseTestFixture {
 protected:
  void SetUp() override {
    DatabaseTestFixture::SetUp();
    // The host object is shared state outside the fixture, so TearDown takes it out again.
    Host().oOrvinta = std::make_shared<ResourceProduct>();
  }
  void TearDown() override {
    Host().oOrvinta.reset();
    DatabaseTestFixture::TearDown();
  }
  QString take(std::int32_t dvr = kDvr) {
    QString user, password;
    // The final 0 is the number that appears in the trace as "GetTarsenUser()-0".
    const bool taken = GetTarsenUser(dvr, user, password, {}, {}, 0);
    // Holds for every call: a name comes with success and only with success. The password is kept
    // only on success, so after a failed take lastPassword_ still has the earlier one.
    EXPECT_EQ(taken, !user.isEmpty());
    if (taken) lastPassword_ = password;
    return user;
  }
  QString lastPassword_;
};

TEST_P(TarsenUserPoolTest, TakesEveryFreeLoginOnceThenReportsNoneSilently) {
  EXPECT_EQ(take(), QStringLiteral("op1"));
  EXPECT_EQ(lastPassword_, QStringLiteral("encrypted-1"));
  EXPECT_EQ(take(), QStringLiteral("op2"));
  EXPECT_EQ(take(), QString());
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
  // Only op1 was released, so it is the one login to be had, and the take after it finds none.
  EXPECT_EQ(take(), QStringLiteral("op1"));
  EXPECT_EQ(take(), QString());
}

TEST_P(TarsenUserPoolTest, LoginWithoutUserNameIsRefusedWithTheHostsText) {
  DatabaseAdministration admin(connectionString());
  const std::int32_t dvr =
      admin.AddDvr(QStringLiteral("10.1.1.21"), QStringLiteral("Yard"), QStringLiteral("A200"));
  // The new DVR has this login alone, so take() cannot pass over it to a usable one. The empty
  // result looks the same as an exhausted pool; only the log line tells them apart.
  admin.AddUser(dvr, QString(), QStringLiteral("encrypted"));
  EXPECT_EQ(take(dvr), QString());
  EXPECT_EQ(
      logLinesWith(QStringLiteral("\tmodTarsenAll, GetTarsenUser()-0 , ??? ERROR, resource 3581;")).size(),
      1);
}

TEST_P(TarsenUserPoolTest, DatabaseFailureIsTracedAndReported) {
  // Without a connection both functions must report failure by their return value and the trace,
  // not by an exception reaching the test.
  Database().oConnection.reset();
  EXPECT_EQ(take(), QString());
  EXPECT_EQ(
      logLinesWith(QStringLiteral("modTarsenAll, GetTarsenUser()-0 ??? Database access error 1")).size(), 1);
  EXPECT_FALSE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 2));
  EXPECT_EQ(logLinesWith(QStringLiteral("(oConnection Is Nothing)=True;")).size(), 1);
  EXPECT_EQ(
      logLinesWith(QStringLiteral("modTarsenAll, ReleaseTarsenUser()-2 ??? Database access error 1")).size(),
      1);
}

// Two servers starting at the same moment, each on its own connection.
TEST_P(TarsenUserPoolTest, TwoConnectionsNeverTakeTheSameLogin) {
  constexpr int kLogins = 40;
  DatabaseAdministration admin(connectionString());
  const std::int32_t dvr =
      admin.AddDvr(QStringLiteral("10.1.1.22"), QStringLiteral("Gate"), QStringLiteral("A300"));
  // The number is padded to two digits, giving user00 to user39, all different, so a repeated name
  // can only mean a login taken twice.
  for (int i = 0; i < kLogins; ++i)
    admin.AddUser(dvr, QStringLiteral("user%1").arg(i, 2, 10, QChar(u'0')), {});

  struct Taker {
    QStringList taken;
    QString failure;
  } takers[2];
  auto takeAll = [&](Taker& taker) {
    // An exception leaving a thread's function would end the whole process, so the failure is kept
    // as text and checked after the join.
    try {
      DatabaseConnection connection;
      connection.OpenOrFail(connectionString());
      const std::vector<BoundParameter> parameters = {{QStringLiteral("@CmdIndex"), 9},
                                                      {QStringLiteral("@ID_DVR_Config"), dvr}};
      // The bound ends the loop even if logins never ran out. One thread may take all 40 and the
      // other none; only the sum is checked.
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
  // Both threads are joined before the first ASSERT, which may return from the test: destroying an
  // unjoined std::thread ends the process. After the join the results can be read without a lock.
  first.join();
  second.join();

  ASSERT_TRUE(takers[0].failure.isEmpty()) << qPrintable(takers[0].failure);
  ASSERT_TRUE(takers[1].failure.isEmpty()) << qPrintable(takers[1].failure);
  const QStringList all = takers[0].taken + takers[1].taken;
  // 40 in all means none was missed, 40 distinct means none was given twice. One login given twice
  // and another missed would pass the first check but leave 39 in the set.
  EXPECT_EQ(all.size(), kLogins);
  EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), kLogins);
}

INSTANTIATE_TEST_SUITE_P(Backends, TarsenUserPoolTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

}  // namespace
}  // namespace vistrand::test
