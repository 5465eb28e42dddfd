/*
 * Drives the shared host database connection through stored procedure calls and checks what the
 * process-wide watch says about it afterwards. The tests call a procedure, then read the watch's
 * state, last failure text and call counter. A refused statement and a lost server both give a
 * nonzero return code, but only the lost server may turn the state to failing. The next call that
 * succeeds must turn it back to connected.
 */
#include <gtest/gtest.h>

#include "hostdb/DBspCommandOutput.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseTestFixture.h"
#include "watch/SiteWatch.h"

namespace vistrand::test {
namespace {

class HostDatabaseWatchTest : public DatabaseTestFixture {
 protected:
  // Output values and the return code go into the shared Database() state, so the code returned
  // here belongs to the latest call and the next one overwrites it.
  std::int32_t Run(const QString& procedure, std::int16_t cmdIndex, const ProcedureParameters& parameters) {
    auto& db = Database();
    DBspCommandOutput(db.lReturnCode, procedure, cmdIndex, {}, db.lOutputValue, parameters);
    return db.lReturnCode;
  }
  std::int32_t SelectDvr() {
    return Run(QStringLiteral("usp_DVR_Config_Select"), 15,
               {{QStringLiteral("@IP"), QStringLiteral("10.1.1.20")}});
  }
};

TEST_P(HostDatabaseWatchTest, ARefusalLeavesTheDatabaseUpAndEveryCallIsTimed) {
  // The counter belongs to the process, so the test compares a difference instead of expecting a
  // fixed total.
  const std::int64_t callsBefore = Watch().databaseCallDuration.Read().count;
  EXPECT_EQ(SelectDvr(), 0);
  EXPECT_EQ(Watch().HostDatabase().state, QStringLiteral("connected"));
  // An alarm row with a camera name longer than its column: refused, yet the database answered.
  EXPECT_NE(Run(QStringLiteral("usp_DVR_Alarms_Insert"), 1,
                {{QStringLiteral("@ID_DVR_Config"), QStringLiteral("1")},
                 {QStringLiteral("@CameraName"), QString(65, u'x')},
                 {QStringLiteral("@StartTime"), QStringLiteral("03/04/2026 15:04:05")},
                 {QStringLiteral("@EndTime"), QStringLiteral("03/04/2026 15:04:35")},
                 {QStringLiteral("@Frames"), QStringLiteral("1")},
                 {QStringLiteral("@AlarmType"), QStringLiteral("Alarm")}}),
            0);
  EXPECT_EQ(Watch().HostDatabase().state, QStringLiteral("connected"));
  // One select and one refused insert make two calls: a refusal is timed like a success.
  EXPECT_EQ(Watch().databaseCallDuration.Read().count, callsBefore + 2);
}

TEST_P(HostDatabaseWatchTest, ALostServerMarksTheDatabaseFailingUntilACallLandsAgain) {
  if (GetParam() != DatabaseKind::PostgreSql) GTEST_SKIP() << "a server to lose: PostgreSQL";
  ASSERT_TRUE(
      ScratchDatabase::RunOnServer(*ScratchDatabase::PostgresServer(),
                                   QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                  "WHERE datname = '%1'")
                                       .arg(scratch().databaseName())));
  // Terminating the sessions on the server tells the client nothing by itself; this call is the
  // first to run into the dead connection.
  EXPECT_EQ(SelectDvr(), DatabaseError::kUnavailable);
  // Copied before the next call, which replaces the state being checked.
  const HostDatabaseWatch failing = Watch().HostDatabase();
  EXPECT_EQ(failing.state, QStringLiteral("failing"));
  EXPECT_TRUE(failing.lastFailure.startsWith(QStringLiteral("usp_DVR_Config_Select: ")))
      << failing.lastFailure.toStdString();
  // Nothing in the test reopens the connection, so this call must recover by itself.
  EXPECT_EQ(SelectDvr(), 0);
  EXPECT_EQ(Watch().HostDatabase().state, QStringLiteral("connected"));
}

INSTANTIATE_TEST_SUITE_P(Backends, HostDatabaseWatchTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

}  // namespace
}  // namespace vistrand::test
