/*
 * Takes a version-1 host database with data through the upgrade and checks the refusal before it,
 * the rows and rules after it, and the rollback when it fails. SetUp builds the old schema and
 * fills it through a backend that makes no version check, kept in backend_. Tests that upgrade
 * release backend_ first and then read through openUpgraded, which also proves that the program's
 * own open accepts the result. Row contents are compared as lists of text taken before and after.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/FailureTrap.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseSchema.h"
#include "hostdb/ScratchDatabase.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

// Folder of the version-1 schema scripts; the macro has to be a string literal to be joined here.
const QString kVersion1 = QStringLiteral(VISTRAND_SCHEMA_FIXTURES "/schema-version-1");

using Values = std::vector<std::pair<QString, QVariant>>;

// A version-1 host database with rows in every table, as a site has it before the upgrade.
class SchemaUpgradeTest : public ProgramFolderFixture, public ::testing::WithParamInterface<DatabaseKind> {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    scratch_ = std::make_unique<ScratchDatabase>(GetParam(), kVersion1);
    VISTRAND_REQUIRE_DATABASE(*scratch_);
    // Opened directly because DatabaseConnection refuses version 1, which the first test relies
    // on.
    backend_ = OpenDatabaseBackend(ConnectionString::Parse(scratch_->connectionString()),
                                   BackendOpenMode::ExistingDatabase);
    // Guards the whole suite: with a newer schema here the upgrade tests would prove nothing.
    ASSERT_EQ(backend_->SchemaVersion(), 1);
    run(*backend_, "usp_DVR_Config_Insert", 1, {{"@IP", "10.1.1.20"}, {"@DVRName", "Lobby"}});
    run(*backend_, "usp_DVR_Config_Insert", 1, {{"@IP", "10.1.1.21"}, {"@DVRName", "Yard"}});
    run(*backend_, "usp_DVR_Cameras_Insert", 1,
        {{"@ID_DVR_Config", 1}, {"@CameraIndex", 0}, {"@CameraName", "Door"}});
    run(*backend_, "usp_DVR_Tarsen_Users_Insert", 1,
        {{"@ID_DVR_Config", 1}, {"@UserName", "op1"}, {"@Password", "e1"}});
    run(*backend_, "usp_DVR_Tarsen_Users_Insert", 1,
        {{"@ID_DVR_Config", 1}, {"@UserName", "op2"}, {"@Password", "e2"}});
    run(*backend_, "usp_DVR_Tarsen_Users_Select", 9,
        {{"@ID_DVR_Config", 1}});  // op1 taken, as a crash leaves it
    // Starts at 10:00:00, 10:00:01 and 10:00:02 with ends at 10:00:10, 10:00:11 and 10:00:12. With
    // the alarm of DVR 2 below, that makes four rows, a number several tests count from.
    for (int second = 0; second < 3; ++second)
      insertAlarm(*backend_, QStringLiteral("06/01/2026 10:00:0%1 AM").arg(second),
                  QStringLiteral("06/01/2026 10:00:1%1 AM").arg(second));
    insertAlarm(*backend_, QStringLiteral("06/01/2026 11:00:00 AM"), QStringLiteral("06/01/2026 11:00:05 AM"),
                "2");
  }
  // The connection closes before its database is removed, and the program folder goes last.
  // Resetting an empty pointer is harmless, so this also works after a skipped SetUp or a test
  // that released backend_ itself.
  void TearDown() override {
    backend_.reset();
    scratch_.reset();
    ProgramFolderFixture::TearDown();
  }

  // Adds @CmdIndex, which selects the procedure's variant, before the given values. A refused
  // statement surfaces as a Failure exception, not as an empty record set.
  static RecordSet run(DatabaseBackend& backend, const char* procedure, int cmdIndex, const Values& values) {
    std::vector<BoundParameter> parameters{{QStringLiteral("@CmdIndex"), cmdIndex}};
    for (const auto& [name, value] : values) parameters.push_back({name, value});
    return backend.Execute(QString::fromLatin1(procedure), parameters).records;
  }
  // Camera, frame count and type are fixed, so two calls for one DVR differ only in start, end and
  // whatever is passed in more, such as a delivery key.
  static RecordSet insertAlarm(DatabaseBackend& backend, const QString& start, const QString& end,
                               const char* dvr = "1", const Values& more = {}) {
    Values values{{"@ID_DVR_Config", dvr}, {"@CameraName", "Door"}, {"@StartTime", start},
                  {"@EndTime", end},       {"@Frames", "10"},       {"@AlarmType", "Alarm"}};
    values.insert(values.end(), more.begin(), more.end());
    return run(backend, "usp_DVR_Alarms_Insert", 1, values);
  }
  // Every alarm of both DVRs as "ID DVR camera start end frames type motion", oldest first.
  static QStringList alarms(DatabaseBackend& backend) {
    // Asks for each DVR separately because the procedure selects by DVR.
    QStringList lines;
    for (const char* dvr : {"1", "2"}) {
      RecordSet rows = run(backend, "usp_DVR_Alarms_Select", 1, {{"@ID_DVR_Config", dvr}});
      for (; !rows.AtEnd(); rows.MoveNext()) {
        QStringList fields;
        for (const char* column : {"ID", "ID_DVR_Config", "CameraName", "StartTime", "EndTime", "Frames",
                                   "AlarmType", "blnMotion"})
          fields << rows.Text(QString::fromLatin1(column));
        lines.prepend(fields.join(u' '));
      }
    }
    // This sort settles the order whatever the procedure returned. Lines begin with the ID and
    // compare as text, which matches number order for the single-digit IDs used here; 10 would
    // come before 2.
    lines.sort();
    return lines;
  }
  // The taken time is part of each line, so an upgrade that released a login or stamped it anew
  // would show up as a difference.
  static QStringList logins(DatabaseBackend& backend) {
    QStringList lines;
    RecordSet rows = run(backend, "usp_DVR_Tarsen_Users_Select", 1, {{"@ID_DVR_Config", 1}});
    for (; !rows.AtEnd(); rows.MoveNext())
      lines << rows.Text(QStringLiteral("UserName")) + u' ' + rows.Text(QStringLiteral("blnTaken")) + u' ' +
                   rows.Text(QStringLiteral("TakenTime"));
    return lines;
  }
  QString connectionString() const { return scratch_->connectionString(); }
  // The upgraded database, after the program's own open has accepted it.
  std::unique_ptr<DatabaseBackend> openUpgraded() const {
    // A temporary connection, closed again at the end of this statement; it throws if the schema
    // is still refused, so no backend is returned in that case.
    DatabaseConnection().OpenOrFail(connectionString());
    return OpenDatabaseBackend(ConnectionString::Parse(connectionString()),
                               BackendOpenMode::ExistingDatabase);
  }

  std::unique_ptr<ScratchDatabase> scratch_;
  std::unique_ptr<DatabaseBackend> backend_;
};

TEST_P(SchemaUpgradeTest, TheProgramRefusesAVersion1DatabaseNamingTheUpgrade) {
  // Three ways into the database, each of which must check the version by itself. For the last
  // one, constructing the object is already enough to be refused.
  const struct {
    const char* name;
    std::function<void()> open;
  } cases[] = {
      {"run", [&] { DatabaseConnection().OpenOrFail(connectionString()); }},
      {"db init", [&] { DatabaseAdministration::InitializeDatabase(connectionString()); }},
      {"db list", [&] { DatabaseAdministration admin(connectionString()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.open();
      // Does not throw, so the catch below is not entered and the other cases still run.
      ADD_FAILURE() << "opened";
    } catch (const Failure& failure) {
      EXPECT_TRUE(failure.description().contains(QStringLiteral("schema version 1")))
          << qPrintable(failure.description());
      EXPECT_TRUE(failure.description().contains(QStringLiteral("vistrand db upgrade")))
          << qPrintable(failure.description());
    }
  }
  // Asked through the connection open since SetUp, which sees what the refused attempts left in
  // the database.
  EXPECT_EQ(backend_->SchemaVersion(), 1) << "refusing changed nothing";
}

TEST_P(SchemaUpgradeTest, UpgradeKeepsEveryRowAndItsId) {
  const QStringList alarmsBefore = alarms(*backend_);
  const QStringList loginsBefore = logins(*backend_);
  ASSERT_EQ(alarmsBefore.size(), 4);
  // Released so that the upgrade does not compete with this test's own connection for the tables.
  backend_.reset();

  // Returns the version found before upgrading: 1 here, and the current version when the call is
  // repeated below.
  EXPECT_EQ(DatabaseAdministration::UpgradeDatabase(connectionString()), 1);
  const auto backend = openUpgraded();
  DatabaseBackend& upgraded = *backend;
  EXPECT_EQ(upgraded.SchemaVersion(), kSchemaVersion);
  // The ID leads each line, so this also fails if copying the rows numbered them afresh.
  EXPECT_EQ(alarms(upgraded), alarmsBefore);
  EXPECT_EQ(logins(upgraded), loginsBefore);
  // The outbox's set-based insert comes with the procedures.
  EXPECT_TRUE(upgraded.ParameterNames(QStringLiteral("usp_DVR_Alarms_Insert_Batch"))
                  .contains(QStringLiteral("@Rows")));
  // Constructing this would throw on an old schema, as the refusal test shows, so it succeeds only
  // after the upgrade.
  DatabaseAdministration admin(connectionString());
  const QStringList listing = admin.Listing();
  EXPECT_EQ(listing.filter(QStringLiteral("DVR ")).size(), 2);
  EXPECT_EQ(listing.filter(QStringLiteral("camera 0: Name=Door")).size(), 1);
  // A new alarm gets an ID after every old one.
  const RecordSet added = insertAlarm(upgraded, QStringLiteral("06/02/2026 09:00:00 AM"),
                                      QStringLiteral("06/02/2026 09:00:01 AM"));
  // The four alarms from SetUp come first; an ID counter that restarted with the new table would
  // collide with them or fall below.
  EXPECT_GT(added.Field(QStringLiteral("ID")).toLongLong(), 4);
  // Upgrading again only refreshes the procedures.
  EXPECT_EQ(DatabaseAdministration::UpgradeDatabase(connectionString()), kSchemaVersion);
  // Four old alarms and the one just added: the repeated upgrade neither lost nor doubled a row.
  EXPECT_EQ(alarms(upgraded).size(), 5);
}

TEST_P(SchemaUpgradeTest, AfterTheUpgradeDistinctAlarmsAreNeverMergedAndADeliveryKeyIsStoredOnce) {
  backend_.reset();
  DatabaseAdministration::UpgradeDatabase(connectionString());
  const auto backend = openUpgraded();
  DatabaseBackend& upgraded = *backend;
  // SetUp stored an alarm with this start that ended at 10:00:10. An end of 10:00:30 is therefore
  // new, while 10:00:10 repeats the stored row.
  const QString start = QStringLiteral("06/01/2026 10:00:00 AM");
  // Turns an insert into a number that can be compared: 0 when it was accepted, otherwise the
  // error number of the Failure. Other exceptions pass through and fail the test.
  const auto refusal = [&](const std::function<void()>& insert) -> std::int32_t {
    try {
      insert();
      return 0;
    } catch (const Failure& failure) {
      return failure.number();
    }
  };
  // Same DVR, camera, type and start as an old row, another end: a distinct alarm.
  EXPECT_EQ(refusal([&] { insertAlarm(upgraded, start, QStringLiteral("06/01/2026 10:00:30 AM")); }), 0);
  // Identical in every field of the key: the row exists.
  EXPECT_EQ(refusal([&] { insertAlarm(upgraded, start, QStringLiteral("06/01/2026 10:00:10 AM")); }),
            DatabaseError::kIntegrityViolation);
  // A retry under the same delivery key, whatever its values, stores nothing more.
  const Values key{{"@DeliveryKey", "host-a/42"}};
  // The first use of the key is accepted and stores a row.
  EXPECT_EQ(refusal([&] {
              insertAlarm(upgraded, QStringLiteral("06/03/2026"), QStringLiteral("06/03/2026"), "1", key);
            }),
            0);
  // The dates differ from the first attempt, so the delivery key alone can cause this refusal.
  EXPECT_EQ(refusal([&] {
              insertAlarm(upgraded, QStringLiteral("06/04/2026"), QStringLiteral("06/04/2026"), "1", key);
            }),
            DatabaseError::kIntegrityViolation);
  // Four from SetUp, the one with the new end and the first one under the key make 6; the two
  // refused inserts added nothing.
  EXPECT_EQ(alarms(upgraded).size(), 6);
}

TEST_P(SchemaUpgradeTest, ALoginTakenUnderVersion1KeepsItsTakerUntilItsLeaseLapses) {
  backend_.reset();
  DatabaseAdministration::UpgradeDatabase(connectionString());
  const auto backend = openUpgraded();
  DatabaseBackend& upgraded = *backend;
  // Reads the first row, op1, which SetUp took under version 1, where no holder was given.
  RecordSet rows = run(upgraded, "usp_DVR_Tarsen_Users_Select", 1, {{"@ID_DVR_Config", 1}});
  EXPECT_EQ(rows.Text(QStringLiteral("UserName")), QStringLiteral("op1"));
  // The upgrade has to supply a lease for a login taken without one: 30 seconds with an age that
  // can be measured, but no holder, since none was recorded. Without it nothing would say when op1
  // may be taken again.
  EXPECT_EQ(rows.Field(QStringLiteral("LeaseSeconds")).toInt(), 30);
  EXPECT_TRUE(rows.Field(QStringLiteral("LeaseAge")).isValid());
  EXPECT_FALSE(rows.Field(QStringLiteral("Holder")).isValid());
  // A taker gets the free login, not the one the old process may still be using.
  const RecordSet taken = run(upgraded, "usp_DVR_Tarsen_Users_Select", 9,
                              {{"@ID_DVR_Config", 1}, {"@Holder", "host-b/1-0-9001"}});
  EXPECT_EQ(taken.Text(QStringLiteral("UserName")), QStringLiteral("op2"));
  // With op1 still under its lease and op2 just taken, a third taker gets an empty record set, not
  // an error.
  EXPECT_EQ(run(upgraded, "usp_DVR_Tarsen_Users_Select", 9, {{"@ID_DVR_Config", 1}, {"@Holder", "host-c/1"}})
                .RowCount(),
            0);
}

TEST_P(SchemaUpgradeTest, AnUpgradeThatFailsPartWayChangesNothing) {
  // A column the upgrade means to add exists already, so its last table step fails after the alarms were
  // rebuilt.
  backend_->ExecuteScript(QStringLiteral("ALTER TABLE dvr_tarsen_users ADD COLUMN holder TEXT;"));
  // Taken after the extra column was added, so the comparison covers just what the failed upgrade
  // did.
  const QStringList alarmsBefore = alarms(*backend_);
  backend_.reset();
  // The connection is released above so that the clash over the column is what stops the upgrade,
  // not a lock held by this test.
  EXPECT_THROW(DatabaseAdministration::UpgradeDatabase(connectionString()), Failure);

  // A new connection sees what was really committed. Kept in the member so that TearDown closes it
  // before the database is removed.
  backend_ =
      OpenDatabaseBackend(ConnectionString::Parse(connectionString()), BackendOpenMode::ExistingDatabase);
  // The version must stay at 1 together with the tables, otherwise a later upgrade would skip
  // steps that were rolled back.
  EXPECT_EQ(backend_->SchemaVersion(), 1);
  EXPECT_EQ(alarms(*backend_), alarmsBefore);
  // Still the version-1 key: an alarm differing from a stored one only in its end is refused.
  EXPECT_THROW(insertAlarm(*backend_, QStringLiteral("06/01/2026 10:00:00 AM"),
                           QStringLiteral("06/01/2026 10:00:30 AM")),
               Failure);
}

// Names the cases after the database kind; without this function GoogleTest would number them.
INSTANTIATE_TEST_SUITE_P(Backends, SchemaUpgradeTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql),
                         [](const auto& info) { return std::string(DatabaseKindName(info.param)); });

}  // namespace
}  // namespace vistrand::test
