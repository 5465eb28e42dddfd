/*
 * Checks what happens to a journal file when the service starts: it is used, moved aside for a
 * fresh one, or refused. Each start case makes the file in its own way, and one test body then
 * compares the outcome, the reported problem and what can still be read. The tests after it cover
 * copies of a journal: what a copy holds while another writer is busy, and which delivery keys
 * follow once it is put back.
 */
#include "hostdb/outbox/OutboxJournalCheck.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "foundation/FailureTrap.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

// A fixed time, so that the name of a journal set aside at this moment can be written out in the
// test.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2027-01-02T17:30:00Z"), Qt::ISODate);

// A journal holding three waiting rows.
void MakeJournal(const QString& path) {
  OutboxJournal journal(path);
  for (const char* camera : {"a", "b", "c"})
    journal.Append(QStringLiteral("usp_DVR_Alarms_Insert"), 1,
                   {{QStringLiteral("@CameraName"), QString::fromLatin1(camera)}});
}

void Sql(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(qPrintable(path), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The page of the journal table's key index overwritten: the check fails, the rows still read.
void DamageTheKeyIndex(const QString& path) {
  MakeJournal(path);
  // Brings the pages from the -wal file into the main file, which is the one damaged below. A
  // newer page left in the log would hide the damage.
  Sql(path, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(qPrintable(path), &db), SQLITE_OK);
  sqlite3_stmt* select = nullptr;
  // SQLite gives this name to the index it makes by itself for a key of the table journal;
  // rootpage is the number of its first page.
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_journal_1'", -1,
                     &select, nullptr);
  ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
  const qint64 page = sqlite3_column_int64(select, 0);
  sqlite3_finalize(select);
  sqlite3_close(db);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // SQLite counts pages from 1, so page 5 starts at byte 4 * 4096 = 16384. This holds for a page
  // size of 4096 bytes.
  ASSERT_TRUE(file.seek((page - 1) * 4096));
  // 64 bytes from the start of the page cover its header, which is enough for the check to find
  // the index broken.
  file.write(QByteArray(64, '\x5a'));
}

struct StartCase {
  const char* name;
  std::function<void(const QString& path)> make;
  JournalStartCheck::Outcome outcome;
  const char* problem;  // part of what is said
  int rowsAside;        // rows the set-aside journal still shows; -1: it cannot be read
};

// gtest finds this by its name and prints the case by its text instead of its raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class JournalStartCheckTest : public ProgramFolderFixture, public ::testing::WithParamInterface<StartCase> {};

const StartCase kStartCases[] = {
    {"none yet", [](const QString&) {}, JournalStartCheck::Outcome::Usable, "", 0},
    {"a sound journal", MakeJournal, JournalStartCheck::Outcome::Usable, "", 0},
    {"random bytes",
     [](const QString& path) {
       QFile file(path);
       ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       file.write(QByteArray(8192, '\x17'));
     },
     JournalStartCheck::Outcome::SetAside, "not a database", -1},
    {"a damaged page", DamageTheKeyIndex, JournalStartCheck::Outcome::SetAside, "", 3},
    {"a folder in its place", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); },
     JournalStartCheck::Outcome::Refused, "unable to open", 0},
    {"another format",
     [](const QString& path) {
       MakeJournal(path);
       Sql(path, "UPDATE journal SET value = '9' WHERE key = 'format'");
     },
     JournalStartCheck::Outcome::Refused, "has format 9, not 1", 0},
    {"the write lock held by another program", MakeJournal, JournalStartCheck::Outcome::Refused,
     "database is locked", 0},
};

TEST_P(JournalStartCheckTest, AJournalIsUsedSetAsideOrRefused) {
  const StartCase& c = GetParam();
  const QString path = pathOf(QStringLiteral("AlarmOutbox.db"));
  c.make(path);
  sqlite3* locker = nullptr;
  // The lock case is picked by its name, so any case with "lock" in its name runs with the lock
  // held.
  if (QString::fromLatin1(c.name).contains(QStringLiteral("lock"))) {
    sqlite3_open(qPrintable(path), &locker);
    // BEGIN IMMEDIATE takes the write lock at once, without a write having to follow.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  const JournalStartCheck check = CheckJournalAtStart(path, kNow);
  // Closing ends the open transaction and its lock. In the other cases locker is null, which
  // sqlite3_close accepts.
  sqlite3_close(locker);
  EXPECT_EQ(check.outcome, c.outcome) << check.problem.toStdString();
  EXPECT_TRUE(check.problem.contains(QString::fromLatin1(c.problem))) << check.problem.toStdString();
  if (c.outcome == JournalStartCheck::Outcome::Refused) return;
  // What starts uses a journal that takes rows.
  EXPECT_GT(OutboxJournal(path).Append(QStringLiteral("usp_DVR_Alarms_Insert"), 1, {}), 0);
  if (c.outcome != JournalStartCheck::Outcome::SetAside) return;
  EXPECT_EQ(check.asidePath, path + QStringLiteral(".corrupt-20270102T173000Z"));
  EXPECT_TRUE(QFile::exists(check.asidePath));
  // The one row is the one appended just above. The three old rows would show here if the damaged
  // file were still in use.
  EXPECT_EQ(OutboxJournal(path).WaitingCount(), 1) << "a fresh journal";
  // Random bytes cannot be opened at all, while a journal with a broken index still gives its
  // three rows, since the table itself is whole.
  if (c.rowsAside < 0) {
    EXPECT_THROW(OutboxJournal::OpenToRead(check.asidePath), Failure);
  } else {
    EXPECT_EQ(static_cast<int>(OutboxJournal::OpenToRead(check.asidePath)->Waiting(10).size()), c.rowsAside);
  }
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalStartCheckTest, ::testing::ValuesIn(kStartCases));

}  // namespace
}  // namespace vistrand::test

namespace vistrand::test {
namespace {

class JournalCopyTest : public ProgramFolderFixture {
 protected:
  QString path() const { return pathOf(QStringLiteral("AlarmOutbox.db")); }
  QString copy() const { return pathOf(QStringLiteral("copy.db")); }
  static std::int64_t Append(OutboxJournal& journal, const char* camera) {
    return journal.Append(QStringLiteral("usp_DVR_Alarms_Insert"), 1,
                          {{QStringLiteral("@CameraName"), QString::fromLatin1(camera)}});
  }
};

// Three journal objects work on one file: the first commits "a", the second holds "b" in an open
// group, and a third, opened to read, makes the copy in between.
TEST_F(JournalCopyTest, ACopyMadeWhileAWriteIsUnderWayHoldsWhatWasCommitted) {
  OutboxJournal journal(path());
  Append(journal, "a");
  OutboxJournal writer(path());
  writer.BeginGroup();
  Append(writer, "b");  // not committed yet
  OutboxJournal::OpenToRead(path())->BackUpTo(copy());
  writer.CommitGroup();
  const auto copied = OutboxJournal::OpenToRead(copy());
  ASSERT_EQ(copied->Waiting(10).size(), 1u);
  // The copy keeps the journal's id, so it counts as the same journal and not as a new one.
  EXPECT_EQ(copied->JournalId(), journal.JournalId());
  EXPECT_THROW(journal.BackUpTo(copy()), Failure) << "a copy is never written over";
}

// The copy is taken after "a", so it knows nothing of "b" and "c", whose keys the host may have
// seen. Put back, it gives "d" the number 2 that "b" had, so number and journal id alone would
// make the same key twice. The start 60 s later, marked in between, has to make the difference.
TEST_F(JournalCopyTest, ARestoredCopyNeverGivesAKeyTheHostHasSeen) {
  QStringList given;
  {
    OutboxJournal journal(path());
    journal.MarkStart(kNow);
    given << journal.DeliveryKey(Append(journal, "a"));
    journal.BackUpTo(copy());
    given << journal.DeliveryKey(Append(journal, "b")) << journal.DeliveryKey(Append(journal, "c"));
  }
  // The copy put back as the journal, and the service started on it.
  ASSERT_EQ(CheckJournalAtStart(copy(), kNow.addSecs(60)).outcome, JournalStartCheck::Outcome::Usable);
  OutboxJournal restored(copy());
  EXPECT_EQ(restored.DeliveryKey(restored.Waiting(10).at(0).sequence), given[0]) << "a row keeps its key";
  const std::int64_t again = Append(restored, "d");
  EXPECT_EQ(again, 2) << "the number is given again";
  EXPECT_FALSE(given.contains(restored.DeliveryKey(again))) << restored.DeliveryKey(again).toStdString();
}

}  // namespace
}  // namespace vistrand::test
