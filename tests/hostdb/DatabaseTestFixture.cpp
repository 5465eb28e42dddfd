#include "hostdb/DatabaseTestFixture.h"

#include "foundation/LogSwitches.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseState.h"

namespace vistrand::test {

void DatabaseTestFixture::SetUp() {
  ProgramFolderFixture::SetUp();
  Database() = {};
  Switches().DebugFlags |= kDebugFlagAllLevels;
  Switches().ServerLogLevel = 8;
  Switches().blnUnattended = true;  // no message box may wait for an answer
  scratch_ = std::make_unique<ScratchDatabase>(GetParam());
  VISTRAND_REQUIRE_DATABASE(*scratch_);
  DatabaseAdministration admin(connectionString());
  ASSERT_EQ(admin.AddDvr(QStringLiteral("10.1.1.20"), QStringLiteral("Lobby"), QStringLiteral("A100")), kDvr);
  admin.AddCamera(kDvr, 0, QStringLiteral("Front door"), QStringLiteral("A100001"));
  admin.AddCamera(kDvr, 1, QStringLiteral("Yard"), QStringLiteral("A100002"));
  admin.AddUser(kDvr, QStringLiteral("op1"), QStringLiteral("encrypted-1"));
  admin.AddUser(kDvr, QStringLiteral("op2"), QStringLiteral("encrypted-2"));
  auto connection = std::make_shared<DatabaseConnection>();
  ASSERT_TRUE(connection->Open(connectionString()));
  Database().oConnection = connection;
}

void DatabaseTestFixture::TearDown() {
  Database() = {};
  scratch_.reset();
  ProgramFolderFixture::TearDown();
}

void DatabaseTestFixture::setSecondsAgo(const QString& table, const QString& column, const QString& keyColumn,
                                        const QString& key, int seconds) const {
  const auto backend =
      OpenDatabaseBackend(ConnectionString::Parse(connectionString()), BackendOpenMode::ExistingDatabase);
  const QString ago = scratch().kind() == DatabaseKind::Sqlite
                          ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', '-%1 seconds')")
                          : QStringLiteral("clock_timestamp() - interval '%1 seconds'");
  backend->ExecuteScript(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = '%5';")
                             .arg(table, column, ago.arg(seconds), keyColumn, key));
}

void DatabaseTestFixture::freeLogins() const {
  OpenDatabaseBackend(ConnectionString::Parse(connectionString()), BackendOpenMode::ExistingDatabase)
      ->ExecuteScript(
          QStringLiteral("UPDATE dvr_tarsen_users SET taken = %1, taken_time = NULL, holder = NULL, "
                         "lease_renewed = NULL, lease_seconds = NULL;")
              .arg(scratch().kind() == DatabaseKind::Sqlite ? QStringLiteral("0") : QStringLiteral("false")));
}

QStringList DatabaseTestFixture::logLinesWith(const QString& text) const {
  return mainLogLines().filter(text);
}

std::string KindTestName(const ::testing::TestParamInfo<DatabaseKind>& info) {
  return DatabaseKindName(info.param);
}

}  // namespace vistrand::test
