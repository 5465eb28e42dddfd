#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QElapsedTimer>

#include "hostdb/ConnectionString.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseTestFixture.h"
#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand::test {
namespace {

// The shared connection as Initialize opens it, with the event loop's limits,
// while another connection holds what the login pool needs.
class EventLoopCallLimitsTest : public DatabaseTestFixture {
 protected:
  void SetUp() override {
    DatabaseTestFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto connection = std::make_shared<DatabaseConnection>();
    ASSERT_TRUE(connection->Open(connectionString(), CallLimits::EventLoop()));
    Database().oConnection = connection;
  }
  void TearDown() override {
    if (holder_) {
      sqlite3_exec(holder_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(holder_);
    }
    if (locker_) PQfinish(locker_);
    DatabaseTestFixture::TearDown();
  }
  // Another program holds the logins' table (SQLite: the whole file) until the test ends.
  void HoldTheLogins() {
    if (GetParam() == DatabaseKind::Sqlite) {
      ASSERT_EQ(sqlite3_open(qPrintable(ConnectionString::Parse(connectionString()).sqlitePath()), &holder_),
                SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(holder_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
      locker_ = PQconnectdb(qPrintable(connectionString()));
      for (const char* sql : {"BEGIN", "LOCK TABLE dvr_tarsen_users IN ACCESS EXCLUSIVE MODE"}) {
        PGresult* result = PQexec(locker_, sql);
        ASSERT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(locker_);
        PQclear(result);
      }
    }
  }

  sqlite3* holder_ = nullptr;
  PGconn* locker_ = nullptr;
};

TEST_P(EventLoopCallLimitsTest, TheLoginPoolGivesUpSoonWhenTheDatabaseIsHeldAndSaysSo) {
  HoldTheLogins();
  QString user, password;
  QElapsedTimer clock;
  clock.start();
  const LoginPoolAnswer answer = GetTarsenUser(kDvr, user, password, {}, {}, 0);
  const qint64 waitedMs = clock.elapsed();
  EXPECT_EQ(answer, LoginPoolAnswer::Failed);
  EXPECT_TRUE(user.isEmpty());
  // The limit is the behaviour here: 250 ms of SQLite lock wait, 2 s of PostgreSQL statement time,
  // where the runner used to wait 5 s (SQLite) or for ever (PostgreSQL).
  EXPECT_LT(waitedMs, 4000);
  const QStringList failures =
      logLinesWith(QStringLiteral("??? modAllConst2, DBspCommandOutput-() ??? ERROR"));
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures.first().contains(QString::number(DatabaseError::kBusy)))
      << qPrintable(failures.first());
  EXPECT_EQ(logLinesWith(QStringLiteral("GetTarsenUser()-0 ??? Database access error 1")).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, EventLoopCallLimitsTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

// A procedure replaced while the service runs (vistrand db init, upgrade): the
// statement kept for it is prepared afresh, and the next call works.
class PreparedStatementTest : public DatabaseTestFixture {};

TEST_P(PreparedStatementTest, AProcedureReplacedUnderAKeptStatementStillRuns) {
  auto& db = Database();
  const ProcedureParameters byIp = {{QStringLiteral("@IP"), QStringLiteral("10.1.1.20")}};
  DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Config_Select"), 15, {}, db.lOutputValue, byIp);
  ASSERT_EQ(db.lReturnCode, 0);
  DatabaseAdministration::InitializeDatabase(
      connectionString());  // drops and creates every procedure and row type
  const auto records = DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Config_Select"), 15, {},
                                         db.lOutputValue, byIp);
  EXPECT_EQ(db.lReturnCode, 0);
  ASSERT_TRUE(records && !records->AtEnd());
  EXPECT_EQ(records->Text(QStringLiteral("GlobalAddressID")), QStringLiteral("A100"));
  EXPECT_TRUE(logLinesWith(QStringLiteral("??? ERROR")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, PreparedStatementTest, ::testing::Values(DatabaseKind::PostgreSql),
                         KindTestName);

}  // namespace
}  // namespace vistrand::test
