/*
 * Runs alarms through a PostgreSQL primary and its streaming standby while the primary goes away,
 * and compares the stored rows with what status, metrics and the log say. The service test is one
 * chain of phases: alarms 1 to 12 come in four batches, and the closing counts cover them all, so
 * no phase can be moved or dropped alone. The second fixture starts no service; it opens a
 * connection in the test process itself and reads what Watch() holds before and after the
 * promotion.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "client/EventWait.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseConnection.h"
#include "support/PostgresReplicaPair.h"
#include "watch/HttpExchange.h"
#include "watch/SiteWatch.h"
#include "watch/WatchedSite.h"

namespace vistrand::test {
namespace {

using End = PostgresReplicaPair::End;

// The service on a PostgreSQL primary with a streaming standby, both named in
// its connection string; the site's one simulated DVR reports alarms while the
// primary goes away and the standby is promoted.
class ReplicatedHostDatabaseTest : public WatchedSite, public ::testing::WithParamInterface<End> {
 protected:
  void SetUp() override {
    WatchedSite::SetUp();
    // Made after the base fixture's SetUp and held by pointer, so that TearDown can pick the
    // moment the pair ends.
    pair_ = std::make_unique<PostgresReplicaPair>();
    VISTRAND_REQUIRE_REPLICA_PAIR(*pair_);
  }
  void TearDown() override {
    // The base is torn down while the pair still exists, so nothing it does at its end meets
    // servers already gone.
    WatchedSite::TearDown();
    pair_.reset();
  }

  int rowsOn(quint16 port, const char* sql) const {
    // Asks one server by its port, past the service, so the count is what that very server holds.
    // No answer gives -1, which no count can equal.
    return pair_->ValueOn(port, QString::fromLatin1(sql)).value_or(QStringLiteral("-1")).toInt();
  }
  // status's line about the host database once it contains part; the last line seen otherwise.
  QString databaseLineWith(const QString& part) {
    // Lives outside the lambda, so the last line read survives a timeout and the caller's check
    // can print it.
    QString line;
    ws::WaitUntil(
        [&] {
          const QStringList lines = status().out.split(u'\n').filter(QStringLiteral("host database: "));
          // value(0) gives an empty string when status printed no such line; the wait then goes on
          // instead of indexing an empty list.
          line = lines.value(0);
          return line.contains(part);
        },
        30000);
    return line;
  }
  QString serverLine() {
    // Read once, without waiting, so callers first wait for something that shows the service has
    // got that far.
    return status().out.split(u'\n').filter(QStringLiteral("host database server: ")).value(0);
  }

  std::unique_ptr<PostgresReplicaPair> pair_;
  ReservedPort metricsPort_;
};

TEST_P(ReplicatedHostDatabaseTest, EveryAlarmIsStoredOnceThroughAPromotionAndStatusFollowsTheServer) {
  const QString primary = QStringLiteral("127.0.0.1:%1").arg(pair_->primaryPort());
  const QString standby = QStringLiteral("127.0.0.1:%1").arg(pair_->standbyPort());
  // A lease far longer than the outage: the DVR stays logged in through it.
  build(kLobbyOnly,
        "login_lease_seconds=30\n[metrics]\nport=" + QByteArray::number(metricsPort_.port()) + "\n",
        pair_->connectionString());
  startService();
  // Exit status 0 means the DVR is logged in, so the alarms reported next have a session to arrive
  // through.
  ASSERT_TRUE(ws::WaitUntil([&] { return status().exitCode == 0; }, 30000)) << serviceOutput().toStdString();
  EXPECT_TRUE(serverLine().startsWith(QStringLiteral("host database server: ") + primary +
                                      QStringLiteral(", primary since ")))
      << status().out.toStdString();
  // Both ends of the range count: 1 to 4 makes four rows.
  reportAlarms(1, 4);
  ASSERT_TRUE(ws::WaitUntil(
      [&] { return rowsOn(pair_->primaryPort(), "SELECT count(*) FROM dvr_alarms") == 4; }, 20000))
      << serviceOutput().toStdString();

  // The primary gone, the standby not yet promoted: rows wait, and status gives libpq's whole
  // answer, both servers' parts on one line.
  ASSERT_TRUE(pair_->EndPrimary(GetParam())) << pair_->Logs().toStdString();
  reportAlarms(5, 8);
  // Waits on the standby's part of the answer, since the failure text must cover both servers
  // before the parts are compared.
  const QString readOnly = databaseLineWith(QStringLiteral("port %1 failed").arg(pair_->standbyPort()));
  EXPECT_TRUE(readOnly.startsWith(QStringLiteral("host database: failing since "))) << readOnly.toStdString();
  EXPECT_TRUE(
      readOnly.contains(QStringLiteral("port %1 failed: Connection refused").arg(pair_->primaryPort())))
      << readOnly.toStdString();
  // The standby still listens here, so its part has to give another cause than a refused
  // connection.
  EXPECT_FALSE(
      readOnly.contains(QStringLiteral("port %1 failed: Connection refused").arg(pair_->standbyPort())))
      << readOnly.toStdString();

  // Then the standby down as well: the later failure replaces the earlier one.
  ASSERT_TRUE(pair_->StopStandby()) << pair_->Logs().toStdString();
  reportAlarms(9, 10);
  // Waits for the very text ruled out above, so finding it shows that the line was renewed after
  // the standby stopped.
  const QString bothDown =
      databaseLineWith(QStringLiteral("port %1 failed: Connection refused").arg(pair_->standbyPort()));
  // The helper returns its last line even on a timeout, so this check is the one that fails.
  EXPECT_TRUE(
      bothDown.contains(QStringLiteral("port %1 failed: Connection refused").arg(pair_->standbyPort())))
      << bothDown.toStdString();

  // The standby back and promoted: every alarm lands there once, and status says where it writes.
  ASSERT_TRUE(pair_->StartStandby()) << pair_->Logs().toStdString();
  ASSERT_TRUE(pair_->PromoteStandby()) << pair_->Logs().toStdString();
  reportAlarms(11, 12);
  // The wait takes 12 or more, so a duplicate ends it at once and the exact check below reports,
  // say, 13.
  EXPECT_TRUE(ws::WaitUntil(
      [&] { return rowsOn(pair_->standbyPort(), "SELECT count(*) FROM dvr_alarms") >= 12; }, 60000))
      << serviceOutput().toStdString();
  // 4 before the outage, 4 without a primary, 2 with both servers down and 2 after the promotion
  // make 12.
  EXPECT_EQ(rowsOn(pair_->standbyPort(), "SELECT count(*) FROM dvr_alarms"), 12);
  EXPECT_EQ(rowsOn(pair_->standbyPort(), "SELECT count(DISTINCT delivery_key) FROM dvr_alarms"), 12);
  // Catches one alarm stored under two delivery keys while another is lost: that gives 12 rows and
  // 12 keys, but 11 pairs of camera and start time.
  EXPECT_EQ(rowsOn(pair_->standbyPort(), "SELECT count(DISTINCT camera_name || start_time) FROM dvr_alarms"),
            12);

  const QString recovered = databaseLineWith(QStringLiteral("host database: connected"));
  EXPECT_EQ(recovered.indexOf(u'('), -1) << "a failure shown after recovery: " << recovered.toStdString();
  EXPECT_TRUE(serverLine().startsWith(QStringLiteral("host database server: ") + standby +
                                      QStringLiteral(", primary since ")))
      << status().out.toStdString();
  const QByteArray metrics = HttpBody(HttpExchange(metricsPort_.port(), "GET /metrics HTTP/1.1\r\n\r\n"));
  EXPECT_TRUE(metrics.contains("vistrand_host_database_server{address=\"" + standby.toUtf8() +
                               "\",role=\"primary\"} 1\n"))
      << metrics.toStdString();
  // The old primary's series has to be gone, not left beside the new one.
  EXPECT_EQ(metrics.count("vistrand_host_database_server{"), 1) << metrics.toStdString();
  // The change of server is logged once, however often the service tried to connect in between.
  EXPECT_EQ(mainLogLines()
                .filter(QStringLiteral("the connections now reach %1 (primary); before, %2 (primary)")
                            .arg(standby, primary))
                .size(),
            1)
      << mainLogLines().filter(QStringLiteral("HostDatabase()")).join(u'\n').toStdString();
  stopService();
  EXPECT_EQ(service_.exitCode(), 0) << serviceOutput().toStdString();
}

INSTANTIATE_TEST_SUITE_P(PrimaryEnds, ReplicatedHostDatabaseTest, ::testing::Values(End::Stop, End::Kill),
                         [](const ::testing::TestParamInfo<End>& info) {
                           // gtest appends this to the test's name, which may hold no spaces or
                           // punctuation.
                           return info.param == End::Stop ? "StoppedInOrder" : "Killed";
                         });

// A connection string without target_session_attrs may land on the standby: status says so, and
// says primary once the standby is promoted under the connection.
class StandbyConnectionTest : public ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    pair_ = std::make_unique<PostgresReplicaPair>();
    VISTRAND_REQUIRE_REPLICA_PAIR(*pair_);
  }
  void TearDown() override {
    // Made after the base's SetUp, so ended before its TearDown.
    pair_.reset();
    ProgramFolderFixture::TearDown();
  }
  std::unique_ptr<PostgresReplicaPair> pair_;
};

TEST_F(StandbyConnectionTest, AConnectionToTheStandbyIsShownAsOneUntilItsServerIsPromoted) {
  DatabaseAdministration::InitializeDatabase(pair_->connectionString());
  // The tables are made on the primary and reach the standby by streaming, so they may lag.
  // to_regclass gives NULL for a missing table, not an error, which lets the query be repeated.
  ASSERT_TRUE(ws::WaitUntil(
      [&] {
        return pair_->ValueOn(pair_->standbyPort(),
                              QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL")) ==
               QStringLiteral("t");
      },
      20000));
  const QString standby = QStringLiteral("127.0.0.1:%1").arg(pair_->standbyPort());
  DatabaseConnection connection;
  // This string names the standby's port alone, so no other server can be chosen.
  ASSERT_TRUE(connection.Open(pair_->serverString(pair_->standbyPort()), CallLimits::Worker()));
  auto server = Watch().databaseServer.Current();
  ASSERT_TRUE(server);
  EXPECT_EQ(server->address.toStdString(), standby.toStdString());
  EXPECT_EQ(server->role.toStdString(), "standby");

  ASSERT_TRUE(pair_->PromoteStandby()) << pair_->Logs().toStdString();
  // Uses the connection opened before the promotion; the result is dropped, as the check is on
  // what Watch() holds after the call.
  connection.Execute(QStringLiteral("usp_DVR_Config_Select"), {{QStringLiteral("@CmdIndex"), 1}});
  server = Watch().databaseServer.Current();
  EXPECT_EQ(server->address.toStdString(), standby.toStdString());
  EXPECT_EQ(server->role.toStdString(), "primary");
  // The address is %1 on both sides: a change of role alone is enough for the log line.
  EXPECT_TRUE(MainLogHasLineEndingWith(
      QStringLiteral("the connections now reach %1 (primary); before, %1 (standby)").arg(standby)))
      << mainLogLines().join(u'\n').toStdString();
}

}  // namespace
}  // namespace vistrand::test
