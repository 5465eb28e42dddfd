#include "hostdb/DatabaseConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "hostdb/ConnectionString.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseTestFixture.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

const QString kOpenFailure = QStringLiteral("??? DatabaseConnection, Open() ??? ERROR");

class DatabaseOpenTest : public ProgramFolderFixture {};

TEST_F(DatabaseOpenTest, ConnectionStringsNameTheirBackendAndHideThePassword) {
  const struct {
    const char* text;
    ConnectionString::Kind kind;
    const char* safeText;  // "" when the string names no backend
  } cases[] = {
      {"sqlite:host.db", ConnectionString::Kind::Sqlite, nullptr},
      {"sqlite:/var/lib/vistrand/host.db", ConnectionString::Kind::Sqlite,
       "sqlite:/var/lib/vistrand/host.db"},
      {"postgresql://vistrand:s3cret@db.example:5433/host", ConnectionString::Kind::PostgreSql,
       "postgresql: host=db.example port=5433 dbname=host user=vistrand"},
      {"postgres://db.example/host?password=s3cret", ConnectionString::Kind::PostgreSql,
       "postgresql: host=db.example dbname=host"},
      {"host=db.example dbname=host user=vistrand password='s3 cret'", ConnectionString::Kind::PostgreSql,
       "postgresql: host=db.example dbname=host user=vistrand"},
      {"Provider=SQLOLEDB;Data Source=db;Password=s3cret", ConnectionString::Kind::None, ""},
      {"host=db.example password='s3cret", ConnectionString::Kind::None, ""},
      {"sqlite:", ConnectionString::Kind::None, ""},
      {"", ConnectionString::Kind::None, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ConnectionString parsed = ConnectionString::Parse(QString::fromUtf8(c.text));
    EXPECT_EQ(parsed.kind(), c.kind);
    if (c.safeText) {
      EXPECT_EQ(parsed.safeText(), QString::fromUtf8(c.safeText));
    }
    EXPECT_FALSE(parsed.safeText().contains(QStringLiteral("s3")));
    EXPECT_EQ(parsed.problem().isEmpty(), c.kind != ConnectionString::Kind::None);
  }
  // A relative file is taken from the program folder.
  EXPECT_EQ(ConnectionString::Parse(QStringLiteral("sqlite:host.db")).sqlitePath(),
            pathOf(QStringLiteral("host.db")));
}

void ExecSqlite(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_F(DatabaseOpenTest, DatabaseThatCannotBeOpenedFailsTheOpenWithOneLoggedFailure) {
  writeFile(QStringLiteral("notadb.db"), QByteArray(4096, 'x'));
  ExecSqlite(pathOf(QStringLiteral("plain.db")), "CREATE TABLE other (a)");
  ScratchDatabase newer(DatabaseKind::Sqlite);
  ASSERT_TRUE(newer.problem().isEmpty()) << qPrintable(newer.problem());
  ExecSqlite(ConnectionString::Parse(newer.connectionString()).sqlitePath(),
             "UPDATE schema_version SET version = 99");

  const struct {
    QString text;
    const char* why;
  } cases[] = {
      {QStringLiteral("Provider=SQLOLEDB;Data Source=db;Password=s3cret"), "names no database backend"},
      {QStringLiteral("sqlite:missing.db"), "unable to open database file"},
      {QStringLiteral("sqlite:notadb.db"), "file is not a database"},
      {QStringLiteral("sqlite:plain.db"), "holds no Vistrand schema"},
      {newer.connectionString(), "schema version 99"},
      {QStringLiteral("host=127.0.0.1 port=1 dbname=host user=vistrand password=s3cret connect_timeout=2"),
       "127.0.0.1"},
      {QStringLiteral("postgresql://vistrand:s3cret@127.0.0.1:1/host"), "127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.text));
    const qsizetype before = mainLogLines().filter(kOpenFailure).size();
    DatabaseConnection connection;
    EXPECT_FALSE(connection.Open(c.text));
    EXPECT_FALSE(connection.IsOpen());
    const QStringList failures = mainLogLines().filter(kOpenFailure);
    ASSERT_EQ(failures.size(), before + 1);
    EXPECT_TRUE(failures.last().contains(QString::fromUtf8(c.why))) << qPrintable(failures.last());
  }
  EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("missing.db"))));  // opening never creates a database
  EXPECT_TRUE(mainLogLines().filter(QStringLiteral("s3cret")).isEmpty());
}

// A backend whose procedure ends with a non-zero return value and no error.
class ReturnValueBackend : public DatabaseBackend {
 public:
  QStringList ParameterNames(const QString&) override { return {QStringLiteral("@CmdIndex")}; }
  ProcedureOutcome Execute(const QString&, const std::vector<BoundParameter>&) override {
    ProcedureOutcome outcome;
    outcome.returnValue = 50001;
    return outcome;
  }
  std::vector<RecordSet> ExecuteBatch(const QString&,
                                      const std::vector<std::vector<BoundParameter>>&) override {
    return {};
  }
  void ExecuteScript(const QString&) override {}
  std::int32_t SchemaVersion() override { return 1; }
};

TEST_F(DatabaseOpenTest, NonZeroReturnValueIsAFailureTheCallerSees) {
  Database().oConnection = std::make_shared<DatabaseConnection>(std::make_unique<ReturnValueBackend>());
  auto& db = Database();
  const auto records =
      DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_Anything"), 1, {}, db.lOutputValue, {});
  EXPECT_EQ(db.lReturnCode, 50001);
  EXPECT_TRUE(records.has_value());
  const QStringList errors =
      mainLogLines().filter(QStringLiteral("??? modAllConst2, DBspCommandOutput-() ??? ERROR"));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().contains(QStringLiteral("the procedure returned 50001")));
  Database() = {};
}

class PostgresConnectionTest : public DatabaseTestFixture {};

TEST_P(PostgresConnectionTest, ConnectionLostBetweenRunsFailsOneRunAndTheNextReconnects) {
  // The server ends every session of the scratch database, as a restart of the server would.
  ASSERT_TRUE(
      ScratchDatabase::RunOnServer(*ScratchDatabase::PostgresServer(),
                                   QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                  "WHERE datname = '%1'")
                                       .arg(scratch().databaseName())));
  auto& db = Database();
  const ProcedureParameters byIp = {{QStringLiteral("@IP"), QStringLiteral("10.1.1.20")}};
  DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Config_Select"), 15, {}, db.lOutputValue, byIp);
  EXPECT_EQ(db.lReturnCode, DatabaseError::kUnavailable);
  EXPECT_EQ(logLinesWith(QStringLiteral("??? modAllConst2, DBspCommandOutput-() ??? ERROR")).size(), 1);

  const auto records = DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Config_Select"), 15, {},
                                         db.lOutputValue, byIp);
  EXPECT_EQ(db.lReturnCode, 0);
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(records->Text(QStringLiteral("GlobalAddressID")), QStringLiteral("A100"));
}

INSTANTIATE_TEST_SUITE_P(Backends, PostgresConnectionTest, ::testing::Values(DatabaseKind::PostgreSql),
                         KindTestName);

}  // namespace
}  // namespace vistrand::test
