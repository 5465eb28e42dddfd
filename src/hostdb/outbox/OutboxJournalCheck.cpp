/*
 * Decides at start whether the journal can be used. A quick check on a raw SQLite connection comes
 * first; only damage to the file leads to renaming it, while other errors refuse the start and
 * leave it in place. Then the journal is opened the normal way and its start marked, which also
 * makes the file when it is missing or was just renamed.
 */
#include "hostdb/outbox/OutboxJournalCheck.h"

#include <sqlite3.h>

#include <QFile>

#include "foundation/FailureTrap.h"
#include "hostdb/outbox/OutboxJournal.h"

namespace vistrand {
namespace {

struct CheckResult {
  int code = SQLITE_OK;
  QString message;
};

// The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX, 779, gives 11,
// SQLITE_CORRUPT.
bool IsCorruption(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite's quick check of every page of an existing journal, by a connection of its own.
CheckResult QuickCheck(const QString& path) {
  // No file is no problem: the caller makes one afterwards.
  if (!QFile::exists(path)) return {};
  sqlite3* db = nullptr;
  CheckResult result;
  result.code = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* check = nullptr;
  if (result.code == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, OutboxJournal::kBusyWaitMs);
    result.code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  }
  if (result.code == SQLITE_OK) {
    result.code = sqlite3_step(check);
    if (result.code == SQLITE_ROW) {
      // The check answers with the single row "ok" or a row for each problem, of which the first
      // is kept.
      const QString verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
      result = verdict == QStringLiteral("ok") ? CheckResult{} : CheckResult{SQLITE_CORRUPT, verdict};
    }
  }
  if (result.code != SQLITE_OK && result.message.isEmpty())
    result.message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(result.code));
  // The statement must go first, as sqlite3_close refuses while one is open.
  sqlite3_finalize(check);
  sqlite3_close(db);
  return result;
}

// Renames the journal and its -wal aside; the -shm is rebuilt from them by whoever opens the copy.
bool SetAside(const QString& path, const QString& aside) {
  if (!QFile::rename(path, aside)) return false;
  // The -wal may hold commits not yet in the main file, and SQLite finds it only by the matching
  // name.
  if (QFile::exists(path + QStringLiteral("-wal")))
    QFile::rename(path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
  QFile::remove(path + QStringLiteral("-shm"));
  return true;
}

}  // namespace

JournalStartCheck CheckJournalAtStart(const QString& path, const QDateTime& now) {
  JournalStartCheck check;
  const CheckResult pages = QuickCheck(path);
  if (pages.code != SQLITE_OK) {
    check.problem = pages.message;
    // A locked or unreadable file may still be whole and hold waiting rows, so it is not renamed.
    if (!IsCorruption(pages.code)) {
      check.outcome = JournalStartCheck::Outcome::Refused;
      return check;
    }
    check.asidePath =
        path + QStringLiteral(".corrupt-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    if (!SetAside(path, check.asidePath)) {
      check.outcome = JournalStartCheck::Outcome::Refused;
      check.problem += QStringLiteral(" (and it cannot be renamed aside)");
      return check;
    }
    check.outcome = JournalStartCheck::Outcome::SetAside;
  }
  // It opens (or is made), has its tables and format, and takes a write.
  if (const auto failure = CatchFailure([&] { OutboxJournal(path).MarkStart(now); })) {
    // Overrides SetAside too; asidePath then still tells where the old journal went, and both
    // problems are reported.
    check.outcome = JournalStartCheck::Outcome::Refused;
    check.problem = check.problem.isEmpty()
                        ? failure->description
                        : check.problem + QStringLiteral("; then: ") + failure->description;
  }
  return check;
}

}  // namespace vistrand
