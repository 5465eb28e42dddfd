/*
 * Upgrades a version-2 host database holding data and checks that the rows read the same
 * afterwards and that host heartbeats work. The fixture builds the old schema from a folder of
 * scripts; the test fills it through the old procedures, takes a text snapshot, upgrades, and
 * compares a second snapshot. Backends opened directly accept the old version, whereas
 * DatabaseConnection refuses it, so the test uses the first to read old data and the second to
 * prove the refusal and the later acceptance.
 */
#include <gtest/gtest.h>

#include "foundation/FailureTrap.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseSchema.h"
#include "hostdb/ScratchDatabase.h"
#include "hostdb/loginpool/HostHeartbeat.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

// The macro must be a string literal, since it is joined to the folder name at compile time.
const QString kVersion2 = QStringLiteral(VISTRAND_SCHEMA_FIXTURES "/schema-version-2");

using Values = std::vector<std::pair<QString, QVariant>>;

class SchemaUpgradeFromVersion2Test : public ProgramFolderFixture,
                                      public ::testing::WithParamInterface<DatabaseKind> {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    scratch_ = std::make_unique<ScratchDatabase>(GetParam(), kVersion2);
    VISTRAND_REQUIRE_DATABASE(*scratch_);
  }
  // The scratch database goes first, while the program folder set up before it still exists.
  void TearDown() override {
    scratch_.reset();
    ProgramFolderFixture::TearDown();
  }
  // Gives a new connection on each call, owned by the caller, without the schema version check
  // that DatabaseConnection makes.
  std::unique_ptr<DatabaseBackend> open() const {
    return OpenDatabaseBackend(ConnectionString::Parse(scratch_->connectionString()),
                               BackendOpenMode::ExistingDatabase);
  }
  // Puts @CmdIndex, which selects the procedure's variant, ahead of the caller's values. A failing
  // procedure throws, which ends the test.
  static RecordSet run(DatabaseBackend& backend, const char* procedure, int cmdIndex, const Values& values) {
    std::vector<BoundParameter> parameters{{QStringLiteral("@CmdIndex"), cmdIndex}};
    for (const auto& [name, value] : values) parameters.push_back({name, value});
    return backend.Execute(QString::fromLatin1(procedure), parameters).records;
  }
  // Every row a site has: DVRs, a camera, logins (one held under a lease), alarms with and without a key.
  static QStringList rows(DatabaseBackend& backend) {
    // Read through the procedures rather than the tables, so equal lists also show that the new
    // procedures return the old columns. The lease's length is listed and not its age, which would
    // differ between two readings.
    QStringList lines;
    for (RecordSet r = run(backend, "usp_DVR_Config_Select", 1, {}); !r.AtEnd(); r.MoveNext())
      lines << QStringLiteral("dvr ") + r.Text(QStringLiteral("ID")) + u' ' + r.Text(QStringLiteral("DVRIP"));
    for (RecordSet r = run(backend, "usp_DVR_Cameras_Select", 1, {{"@ID_DVR_Config", 1}}); !r.AtEnd();
         r.MoveNext())
      lines << QStringLiteral("camera ") + r.Text(QStringLiteral("CameraName"));
    for (RecordSet r = run(backend, "usp_DVR_Tarsen_Users_Select", 1, {{"@ID_DVR_Config", 1}}); !r.AtEnd();
         r.MoveNext())
      lines << QStringLiteral("login ") + r.Text(QStringLiteral("UserName")) + u' ' +
                   r.Text(QStringLiteral("blnTaken")) + u' ' + r.Text(QStringLiteral("Holder")) + u' ' +
                   r.Text(QStringLiteral("LeaseSeconds"));
    for (RecordSet r = run(backend, "usp_DVR_Alarms_Select", 1, {{"@ID_DVR_Config", 1}}); !r.AtEnd();
         r.MoveNext())
      lines << QStringLiteral("alarm ") + r.Text(QStringLiteral("ID")) + u' ' +
                   r.Text(QStringLiteral("StartTime")) + u' ' + r.Text(QStringLiteral("DeliveryKey"));
    return lines;
  }

  std::unique_ptr<ScratchDatabase> scratch_;
};

TEST_P(SchemaUpgradeFromVersion2Test, UpgradeKeepsEveryRowAndAddsTheHostsHeartbeats) {
  {
    // The block closes this connection before the upgrade starts changing tables.
    const auto backend = open();
    ASSERT_EQ(backend->SchemaVersion(), 2);
    run(*backend, "usp_DVR_Config_Insert", 1, {{"@IP", "10.1.1.20"}, {"@DVRName", "Lobby"}});
    run(*backend, "usp_DVR_Config_Insert", 1, {{"@IP", "10.1.1.21"}, {"@DVRName", "Yard"}});
    run(*backend, "usp_DVR_Cameras_Insert", 1,
        {{"@ID_DVR_Config", 1}, {"@CameraIndex", 0}, {"@CameraName", "Door"}});
    run(*backend, "usp_DVR_Tarsen_Users_Insert", 1,
        {{"@ID_DVR_Config", 1}, {"@UserName", "op1"}, {"@Password", "e1"}});
    run(*backend, "usp_DVR_Tarsen_Users_Insert", 1,
        {{"@ID_DVR_Config", 1}, {"@UserName", "op2"}, {"@Password", "e2"}});
    // Command 9 takes a free login for the holder, so the upgrade meets a lease in use and has to
    // carry over its holder and its 5 seconds.
    run(*backend, "usp_DVR_Tarsen_Users_Select", 9,
        {{"@ID_DVR_Config", 1}, {"@Holder", "host-a/1-0-9001@b.1.1"}, {"@LeaseSeconds", 5}});
    // The empty key stands for an alarm stored without one: the parameter is then left out
    // altogether, and the end time is 10:00:09 instead of 10:00:05, which keeps the two alarms
    // distinct.
    for (const char* key : {"host-a/7", ""}) {
      Values values{{"@ID_DVR_Config", 1},
                    {"@CameraName", "Door"},
                    {"@StartTime", "06/01/2026 10:00:00 AM"},
                    {"@EndTime", *key ? "06/01/2026 10:00:05 AM" : "06/01/2026 10:00:09 AM"},
                    {"@Frames", 10},
                    {"@AlarmType", "Alarm"}};
      if (*key) values.push_back({QStringLiteral("@DeliveryKey"), QString::fromLatin1(key)});
      run(*backend, "usp_DVR_Alarms_Insert", 1, values);
    }
  }
  // The temporary backend lives until the end of this statement, so it is closed again before the
  // upgrade.
  const QStringList before = rows(*open());
  // Two DVRs, one camera, two logins and two alarms make 7; a smaller list would let the later
  // comparison pass on missing data.
  ASSERT_EQ(before.size(), 7);
  EXPECT_THROW(DatabaseConnection().OpenOrFail(scratch_->connectionString()), Failure)
      << "a version-2 database is refused until it is upgraded";

  // The return value is the version the database had before the upgrade, here 2.
  EXPECT_EQ(DatabaseAdministration::UpgradeDatabase(scratch_->connectionString()), 2);
  DatabaseConnection connection;
  connection.OpenOrFail(scratch_->connectionString());
  const auto backend = open();
  EXPECT_EQ(backend->SchemaVersion(), kSchemaVersion);
  // Order counts too, as the lists are compared line by line.
  EXPECT_EQ(rows(*backend), before);
  EXPECT_TRUE(HostHeartbeatsDeclaredOn(connection));
  // The upgrade must not invent hosts: the list stays empty until one beats.
  EXPECT_TRUE(ListLiveHosts(connection).empty());
  // The last list, {1}, is the one expected back as serving.
  BeatHost(connection, LiveHost{QStringLiteral("host-a/host@b.1.1"), 5, 0, {1, 2}, {1}});
  ASSERT_EQ(ListLiveHosts(connection).size(), 1u);
  EXPECT_EQ(ListLiveHosts(connection).front().serving, std::vector<std::int32_t>{1});
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaUpgradeFromVersion2Test,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql),
                         [](const auto& info) { return std::string(DatabaseKindName(info.param)); });

}  // namespace
}  // namespace vistrand::test
