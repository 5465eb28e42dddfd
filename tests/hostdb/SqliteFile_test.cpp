/*
 * Checks what SQLite users leave behind when something fails: no open descriptor after a refused
 * open, and no open transaction or stray rows after a failed transaction. Both tests are tables of
 * cases run through one loop, with CatchFailure turning the raised failure into a value to
 * inspect. The helpers look from outside the tested code, through the process's descriptor list
 * and plain sqlite3 calls.
 */
#include "hostdb/SqliteFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "foundation/FailureTrap.h"
#include "hostdb/SqliteBackend.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

// The descriptors of this process open on path or its -wal and -shm files.
int DescriptorsOn(const QString& path) {
  // Each entry of /proc/self/fd is a link to what the descriptor is open on. Matching by prefix
  // catches t.db-wal and t.db-shm along with t.db.
  int open = 0;
  const QDir descriptors(QStringLiteral("/proc/self/fd"));
  for (const QString& name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    if (QFileInfo(descriptors.filePath(name)).symLinkTarget().startsWith(path)) ++open;
  }
  return open;
}

// A failed ASSERT leaves only this function, not the test that called it.
void Sql(sqlite3* db, const char* sql) {
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

// Gives -1 when the count cannot be read, so that an error is never taken for an empty table. The
// table name is joined into the text because SQL parameters cannot stand for names.
int Rows(sqlite3* db, const char* table) {
  sqlite3_stmt* count = nullptr;
  const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &count, nullptr), SQLITE_OK);
  const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
  sqlite3_finalize(count);
  return rows;
}

class SqliteFileTest : public ProgramFolderFixture {};

// An open that fails after SQLite opened the file leaves no descriptor of it
// behind: a refused journal kept open would hold its locks until exit.
TEST_F(SqliteFileTest, AnOpenThatFailsAfterTheFileIsOpenLeavesNoDescriptorOfIt) {
  const auto journalOfAnotherFormat = [](const QString& path) {
    { OutboxJournal made(path); }
    // The journal object above is already destroyed, so this plain connection edits a finished
    // file. Its format becomes 9, which the expected message quotes.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(qPrintable(path), &db), SQLITE_OK);
    Sql(db, "UPDATE journal SET value = '9' WHERE key = 'format'");
    sqlite3_close(db);
  };
  const auto notADatabase = [](const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // SQLite reads the header only on first use, so opening this file succeeds and the refusal
    // comes later, with the descriptor already open. The file must not be empty, as SQLite accepts
    // an empty file as a new database.
    file.write(QByteArray(8192, 'x'));
  };
  const struct {
    const char* name;
    std::function<void(const QString&)> make;
    std::function<void(const QString&)> open;
    const char* says;
  } cases[] = {
      {"a journal of another format, to write", journalOfAnotherFormat,
       [](const QString& path) { OutboxJournal journal(path); }, "has format 9, not 1"},
      {"a journal of another format, to read", journalOfAnotherFormat,
       [](const QString& path) { OutboxJournal::OpenToRead(path); }, "has format 9, not 1"},
      {"a journal that is no database", notADatabase,
       [](const QString& path) { OutboxJournal journal(path); }, "not a database"},
      {"a host database that is no database", notADatabase,
       [](const QString& path) { SqliteBackend backend(path, false, CallLimits::Worker()); },
       "not a database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = pathOf(QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".db"));
    c.make(path);
    // Shows that making the file left nothing open, so a descriptor counted after the failed open
    // can only come from that open.
    ASSERT_EQ(DescriptorsOn(path), 0);
    const auto failure = CatchFailure([&] { c.open(path); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->description.contains(QLatin1String(c.says))) << failure->description.toStdString();
    EXPECT_EQ(DescriptorsOn(path), 0);
  }
}

// A transaction that fails anywhere, its commit included, is rolled back: the
// connection is out of it and holds none of its writes.
TEST_F(SqliteFileTest, ATransactionThatFailsAnywhereIsRolledBack) {
  sqlite3* db =
      OpenSqliteFile(pathOf(QStringLiteral("t.db")), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 100);
  Sql(db, "PRAGMA foreign_keys=ON");
  Sql(db, "CREATE TABLE parent (id INTEGER PRIMARY KEY)");
  Sql(db, "CREATE TABLE child (parent INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
  const struct {
    const char* name;
    std::function<void()> body;
  } cases[] = {
      {"the body raises",
       [&] {
         ExecSqlite(db, "INSERT INTO parent (id) VALUES (1)");
         Raise(QStringLiteral("stopped"));
       }},
      // A deferred key is checked at COMMIT, which then fails with the transaction still open.
      {"the commit is refused",
       [&] {
         ExecSqlite(db, "INSERT INTO parent (id) VALUES (1)");
         // Parent 2 does not exist, yet the insert itself passes; only the commit finds the
         // missing row.
         ExecSqlite(db, "INSERT INTO child (parent) VALUES (2)");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(CatchFailure([&] { InSqliteTransaction(db, c.body); }).has_value());
    // Autocommit is non-zero only when no transaction is open on the connection.
    EXPECT_NE(sqlite3_get_autocommit(db), 0);
    EXPECT_EQ(Rows(db, "parent"), 0);
    EXPECT_EQ(Rows(db, "child"), 0);
  }
  // The same connection and the same id 1 work after both failures, which a leftover transaction
  // or row would prevent.
  InSqliteTransaction(db, [&] { ExecSqlite(db, "INSERT INTO parent (id) VALUES (1)"); });
  EXPECT_EQ(Rows(db, "parent"), 1);
  sqlite3_close_v2(db);
}

}  // namespace
}  // namespace vistrand::test
