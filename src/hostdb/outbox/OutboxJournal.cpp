/*
 * Keeps stored-procedure runs in an SQLite file until they are removed as delivered or moved to
 * the dead letters. Opening a connection for writing makes the tables and the format and identity
 * entries if they are missing, then loads the identities from which DeliveryKey builds its keys.
 * Runs enter through Append, are read in sequence order by Waiting, and leave through Remove or
 * SetAside; Retry brings dead letters back under their old sequence. Moves between the two tables
 * are single transactions, so a run is never lost or doubled halfway. The statements used for
 * every row are prepared once and belong to the connection.
 */
#include "hostdb/outbox/OutboxJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include "foundation/ProgramFolder.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/SqliteFile.h"
#include "hostdb/SqliteStatement.h"

namespace vistrand {
namespace {

// Stored as text under "format" when the journal is made; ReadIdentity refuses a file that holds
// another value or none.
constexpr int kFormat = 1;

// AUTOINCREMENT makes SQLite remember the highest sequence in sqlite_sequence, so a number is not
// given again after its row is deleted; MarkStart relies on that. dead_letters needs no counter of
// its own, as its rows bring the sequence they had in outbox.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS journal (key TEXT PRIMARY KEY, value TEXT NOT NULL) STRICT;"
    "CREATE TABLE IF NOT EXISTS outbox (sequence INTEGER PRIMARY KEY AUTOINCREMENT,"
    " queued_at TEXT NOT NULL, procedure TEXT NOT NULL, cmd_index INTEGER NOT NULL,"
    " parameters TEXT NOT NULL) STRICT;"
    "CREATE TABLE IF NOT EXISTS dead_letters (sequence INTEGER PRIMARY KEY, queued_at TEXT NOT NULL,"
    " procedure TEXT NOT NULL, cmd_index INTEGER NOT NULL, parameters TEXT NOT NULL,"
    " set_aside_at TEXT NOT NULL, error_number INTEGER NOT NULL, error TEXT NOT NULL) STRICT;";

// The key of a start's identity: this, then the first sequence it names.
const QString kIdentityFrom = QStringLiteral("journal_id_from_");

// UTC text of fixed width sorts in time order, which lets Summarize find the oldest run with
// min(queued_at).
QString TimeText(const QDateTime& when) { return when.toUTC().toString(Qt::ISODateWithMs); }
QDateTime TimeOf(const QVariant& text) { return QDateTime::fromString(text.toString(), Qt::ISODateWithMs); }

// An array of pairs rather than a JSON object, so the order of the parameters is kept:
// [["@Tag","P1"],["@Text","high"]]. ParametersOf reads the same form back.
QString ParametersText(const ProcedureParameters& parameters) {
  QJsonArray pairs;
  for (const auto& [name, value] : parameters) pairs.append(QJsonArray{name, value});
  return QString::fromUtf8(QJsonDocument(pairs).toJson(QJsonDocument::Compact));
}

ProcedureParameters ParametersOf(const QVariant& text) {
  ProcedureParameters parameters;
  const QJsonArray pairs = QJsonDocument::fromJson(text.toString().toUtf8()).array();
  for (const auto& pair : pairs)
    parameters.emplace_back(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
  return parameters;
}

// Reads columns by name, so it serves rows of outbox and of dead_letters alike, whatever other
// columns they have.
OutboxEntry EntryOf(const RecordSet& rows, int row) {
  OutboxEntry entry;
  entry.sequence = rows.Value(row, QStringLiteral("sequence")).toLongLong();
  entry.queuedAt = TimeOf(rows.Value(row, QStringLiteral("queued_at")));
  entry.procedure = rows.Value(row, QStringLiteral("procedure")).toString();
  entry.cmdIndex = static_cast<std::int16_t>(rows.Value(row, QStringLiteral("cmd_index")).toInt());
  entry.parameters = ParametersOf(rows.Value(row, QStringLiteral("parameters")));
  return entry;
}

}  // namespace

QString OutboxJournal::DefaultPath() { return JoinPath(ProgramFolder(), QStringLiteral("AlarmOutbox.db")); }

OutboxJournal::OutboxJournal(const QString& path, Sync sync, int busyWaitMs) : path_(path) {
  db_ = OpenSqliteFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, busyWaitMs);
  // SQLite keeps the address of commits_, so the object must stay where it is while the connection
  // is open. Returning 0 lets the commit go on; any other value would turn it into a rollback.
  sqlite3_commit_hook(
      db_,
      [](void* commits) {
        ++*static_cast<std::int64_t*>(commits);
        return 0;
      },
      &commits_);
  // The destructor does not run when a constructor throws, so this guard closes the connection if
  // a later step fails; dismiss() at the end hands it over to the destructor.
  auto closing = CloseSqliteUnlessKept(db_);
  // Must come before the transaction: SQLite does not change the synchronous level inside one.
  Exec(sync == Sync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  InSqliteTransaction(db_, [&] {
    Exec(kSchema);
    // OR IGNORE leaves the entries of an existing journal alone: its format is still checked as
    // stored, and the new UUID below is dropped in favour of the old one.
    SqliteStatement insert(
        db_, QStringLiteral("INSERT OR IGNORE INTO journal (key, value) VALUES (@key, @value)"));
    insert.Bind(QStringLiteral("@key"), QStringLiteral("format"));
    insert.Bind(QStringLiteral("@value"), QString::number(kFormat));
    insert.Run();
    insert.Bind(QStringLiteral("@key"), QStringLiteral("journal_id"));
    insert.Bind(QStringLiteral("@value"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    insert.Run();
  });
  // Reads back what the file holds, since the values bound above count only if the journal was
  // new.
  ReadIdentity();
  closing.dismiss();
}

// Sets no commit hook and makes no tables, so Commits() stays 0 and a file without the journal
// table fails in ReadIdentity.
OutboxJournal::OutboxJournal(const QString& path, ReadOnly) : path_(path) {
  db_ = OpenSqliteFile(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, kBusyWaitMs);
  auto closing = CloseSqliteUnlessKept(db_);
  ReadIdentity();
  closing.dismiss();
}

// The constructor is private, out of reach of std::make_unique, hence the plain new.
std::unique_ptr<OutboxJournal> OutboxJournal::OpenToRead(const QString& path) {
  return std::unique_ptr<OutboxJournal>(new OutboxJournal(path, ReadOnly{}));
}

// Loads the identities and checks the format. The check waits until the loop is over because the
// rows come in no promised order; a missing format leaves the string empty and is refused too.
void OutboxJournal::ReadIdentity() {
  SqliteStatement read(db_, QStringLiteral("SELECT key, value FROM journal"));
  const RecordSet rows = read.Run();
  QString format;
  identityFrom_.clear();
  for (int row = 0; row < rows.RowCount(); ++row) {
    const QString key = rows.Value(row, QStringLiteral("key")).toString();
    // "journal_id_from_42" is filed under 42. The plain "journal_id" is shorter than this prefix,
    // so it does not match here and is taken below.
    if (key.startsWith(kIdentityFrom))
      identityFrom_[key.mid(kIdentityFrom.size()).toLongLong()] =
          rows.Value(row, QStringLiteral("value")).toString();
    if (key == QStringLiteral("journal_id")) journalId_ = rows.Value(row, QStringLiteral("value")).toString();
    if (key == QStringLiteral("format")) format = rows.Value(row, QStringLiteral("value")).toString();
  }
  if (format != QString::number(kFormat))
    RaiseDatabaseFailure(DatabaseError::kUnavailable, QStringLiteral("the outbox journal has format ") +
                                                          format + QStringLiteral(", not ") +
                                                          QString::number(kFormat) + QStringLiteral(": ") +
                                                          path_);
}

// The kept statements go first: members are destroyed only after this body, and sqlite3_close_v2
// puts off the real close while a statement is still alive.
OutboxJournal::~OutboxJournal() {
  append_.reset();
  waiting_.reset();
  remove_.reset();
  sqlite3_close_v2(db_);
}

// The SQL counts only on the first call for a slot; later calls return the statement already made.
// Each slot must therefore be used with one text only.
SqliteStatement& OutboxJournal::Kept(std::unique_ptr<SqliteStatement>& statement, const char* sql) {
  if (!statement) statement = std::make_unique<SqliteStatement>(db_, QString::fromLatin1(sql));
  return *statement;
}

void OutboxJournal::Exec(const char* sql) { ExecSqlite(db_, sql, QStringLiteral("outbox journal ") + path_); }

// Counts the rows of the latest INSERT, UPDATE or DELETE on this connection, so it must be read
// before another one runs.
int OutboxJournal::Changes() const { return sqlite3_changes(db_); }

QString OutboxJournal::DeliveryKey(std::int64_t sequence) const {
  // Picks the last start at or before the sequence. With starts at 1 (A) and 42 (B), 41 finds 42
  // and steps back to A, giving "A-41"; 42 finds the end and steps back to B, giving "B-42". A
  // sequence older than the first start takes the journal's own id.
  const auto after = identityFrom_.upper_bound(sequence);
  const QString& identity = after == identityFrom_.begin() ? journalId_ : std::prev(after)->second;
  return identity + u'-' + QString::number(sequence);
}

std::int64_t OutboxJournal::Append(const QString& procedure, std::int16_t cmdIndex,
                                   const ProcedureParameters& parameters) {
  return Append(procedure, cmdIndex, parameters, QDateTime::currentDateTimeUtc());
}

std::int64_t OutboxJournal::Append(const QString& procedure, std::int16_t cmdIndex,
                                   const ProcedureParameters& parameters, const QDateTime& queuedAt) {
  // RETURNING hands back the new sequence from the insert itself, with no second query.
  SqliteStatement& insert = Kept(append_,
                                 "INSERT INTO outbox (queued_at, procedure, cmd_index, parameters) "
                                 "VALUES (@queued_at, @procedure, @cmd_index, @parameters) "
                                 "RETURNING sequence");
  insert.Bind(QStringLiteral("@queued_at"), TimeText(queuedAt));
  insert.Bind(QStringLiteral("@procedure"), procedure);
  insert.Bind(QStringLiteral("@cmd_index"), static_cast<int>(cmdIndex));
  insert.Bind(QStringLiteral("@parameters"), ParametersText(parameters));
  const RecordSet rows = insert.Run();
  return rows.Value(0, QStringLiteral("sequence")).toLongLong();
}

void OutboxJournal::MarkStart(const QDateTime& now) {
  // The first insert takes the write lock, so no other connection can append between reading the
  // next sequence and storing its identity.
  InSqliteTransaction(db_, [&] {
    SqliteStatement mark(
        db_, QStringLiteral("INSERT OR REPLACE INTO journal (key, value) VALUES ('started_at', @now)"));
    mark.Bind(QStringLiteral("@now"), TimeText(now));
    mark.Run();
    // The next sequence is past every one given before (AUTOINCREMENT): no row has it yet.
    SqliteStatement next(db_, QStringLiteral("SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = "
                                             "'outbox'), 0) + 1 AS next"));
    // Before the first append sqlite_sequence has no line for outbox, and coalesce makes this 1;
    // after a highest sequence of 41 it is 42.
    const qlonglong first = next.Run().Value(0, QStringLiteral("next")).toLongLong();
    SqliteStatement identity(
        db_, QStringLiteral("INSERT OR REPLACE INTO journal (key, value) VALUES (@key, @value)"));
    // Two starts with no append between them reach the same number. The later identity then
    // replaces the earlier one, under which no row was queued.
    identity.Bind(QStringLiteral("@key"), kIdentityFrom + QString::number(first));
    identity.Bind(QStringLiteral("@value"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    identity.Run();
  });
  // Refreshes this connection only. One that is already open keeps the identities it loaded and
  // would build other keys, so mark the start before opening the rest.
  ReadIdentity();
}

void OutboxJournal::BackUpTo(const QString& file) {
  if (QFileInfo::exists(file))
    RaiseDatabaseFailure(DatabaseError::kInvalidArgument, QStringLiteral("exists already: ") + file);
  sqlite3* copy =
      OpenSqliteFile(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, kBusyWaitMs);
  sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
  // A step of -1 copies all pages in one call. When the backup cannot even begin, SQLite leaves
  // the error on the target connection.
  int rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(copy);
  // An error from finish counts only if the step had succeeded; otherwise the step's own code is
  // kept.
  if (backup && sqlite3_backup_finish(backup) != SQLITE_OK && rc == SQLITE_DONE) rc = sqlite3_errcode(copy);
  // Moves whatever lies in the copy's -wal into its main file, so that this file alone is
  // complete. Success also turns SQLITE_DONE into SQLITE_OK, the one value accepted below.
  if (rc == SQLITE_DONE)
    rc = sqlite3_exec(copy, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  // Taken before the close, after which the connection can no longer be asked.
  const QString message = QString::fromUtf8(sqlite3_errmsg(copy));
  sqlite3_close_v2(copy);
  if (rc != SQLITE_OK) {
    // A half-made copy left behind would make the next call with this name fail on the check at
    // the top.
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(file + QString::fromLatin1(suffix));
    RaiseDatabaseFailure(DatabaseError::kUnavailable, QStringLiteral("cannot copy the journal to ") + file +
                                                          QStringLiteral(": ") + message);
  }
}

// IMMEDIATE takes the write lock now, so a wait for another connection happens here and not at the
// first append.
void OutboxJournal::BeginGroup() { Exec("BEGIN IMMEDIATE"); }

void OutboxJournal::CommitGroup() { Exec("COMMIT"); }

void OutboxJournal::RollBackGroup() {
  // ROLLBACK without an open transaction is an error in SQLite, hence the test.
  if (InGroup()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Autocommit is off from BEGIN until COMMIT or a rollback, including one that SQLite does by
// itself.
bool OutboxJournal::InGroup() const { return sqlite3_get_autocommit(db_) == 0; }

// To page through the journal, pass the last sequence seen: with 3, 5 and 9 waiting and a limit of
// 2, the first call gives 3 and 5, and after = 5 gives 9. Sequences start at 1, so the default of
// 0 skips none.
std::vector<OutboxEntry> OutboxJournal::Waiting(int limit, std::int64_t after) {
  SqliteStatement& select = Kept(waiting_,
                                 "SELECT sequence, queued_at, procedure, cmd_index, parameters "
                                 "FROM outbox WHERE sequence > @after ORDER BY sequence LIMIT @limit");
  select.Bind(QStringLiteral("@after"), static_cast<qlonglong>(after));
  select.Bind(QStringLiteral("@limit"), limit);
  const RecordSet rows = select.Run();
  std::vector<OutboxEntry> entries;
  entries.reserve(static_cast<std::size_t>(rows.RowCount()));
  for (int row = 0; row < rows.RowCount(); ++row) entries.push_back(EntryOf(rows, row));
  return entries;
}

std::int64_t OutboxJournal::WaitingCount() {
  SqliteStatement count(db_, QStringLiteral("SELECT count(*) AS n FROM outbox"));
  return count.Run().Value(0, QStringLiteral("n")).toLongLong();
}

OutboxJournal::Summary OutboxJournal::Summarize() {
  // One SELECT, so the three figures come from the same state of the file even while others write.
  SqliteStatement select(db_, QStringLiteral("SELECT (SELECT count(*) FROM outbox) AS waiting, "
                                             "(SELECT min(queued_at) FROM outbox) AS oldest, "
                                             "(SELECT count(*) FROM dead_letters) AS dead"));
  const RecordSet rows = select.Run();
  Summary summary;
  summary.waiting = rows.Value(0, QStringLiteral("waiting")).toLongLong();
  summary.deadLetters = rows.Value(0, QStringLiteral("dead")).toLongLong();
  // min() over no rows is NULL, which ends as an invalid QDateTime.
  summary.oldestQueuedAt = TimeOf(rows.Value(0, QStringLiteral("oldest")));
  return summary;
}

void OutboxJournal::Remove(const std::vector<std::int64_t>& sequences) {
  // Spares an empty transaction, and with it the write lock.
  if (sequences.empty()) return;
  InSqliteTransaction(db_, [&] {
    SqliteStatement& remove = Kept(remove_, "DELETE FROM outbox WHERE sequence = @sequence");
    for (const std::int64_t sequence : sequences) {
      remove.Bind(QStringLiteral("@sequence"), static_cast<qlonglong>(sequence));
      remove.Run();
    }
  });
}

void OutboxJournal::SetAside(std::int64_t sequence, std::int32_t errorNumber, const QString& error) {
  // Copy and delete commit together, so the run is in one table or the other. For a sequence that
  // is not waiting, both statements touch no row.
  InSqliteTransaction(db_, [&] {
    SqliteStatement move(
        db_, QStringLiteral("INSERT INTO dead_letters (sequence, queued_at, procedure, cmd_index, "
                            "parameters, set_aside_at, error_number, error) "
                            "SELECT sequence, queued_at, procedure, cmd_index, parameters, @now, "
                            "@number, @error FROM outbox WHERE sequence = @sequence"));
    move.Bind(QStringLiteral("@now"), TimeText(QDateTime::currentDateTimeUtc()));
    move.Bind(QStringLiteral("@number"), errorNumber);
    move.Bind(QStringLiteral("@error"), error);
    move.Bind(QStringLiteral("@sequence"), static_cast<qlonglong>(sequence));
    move.Run();
    RunForSequence(QStringLiteral("DELETE FROM outbox"), sequence);
  });
}

std::vector<OutboxDeadLetter> OutboxJournal::DeadLetters() {
  SqliteStatement select(db_, QStringLiteral("SELECT * FROM dead_letters ORDER BY sequence"));
  const RecordSet rows = select.Run();
  std::vector<OutboxDeadLetter> letters;
  for (int row = 0; row < rows.RowCount(); ++row) {
    OutboxDeadLetter letter;
    letter.entry = EntryOf(rows, row);
    letter.setAsideAt = TimeOf(rows.Value(row, QStringLiteral("set_aside_at")));
    letter.errorNumber =
        static_cast<std::int32_t>(rows.Value(row, QStringLiteral("error_number")).toLongLong());
    letter.error = rows.Value(row, QStringLiteral("error")).toString();
    letters.push_back(std::move(letter));
  }
  return letters;
}

// The sql must end where a WHERE clause can follow. Without a sequence it runs as it stands and
// hits the whole table.
int OutboxJournal::RunForSequence(const QString& sql, std::optional<std::int64_t> sequence) {
  SqliteStatement statement(db_,
                            sql + (sequence ? QStringLiteral(" WHERE sequence = @sequence") : QString()));
  if (sequence) statement.Bind(QStringLiteral("@sequence"), static_cast<qlonglong>(*sequence));
  statement.Run();
  return Changes();
}

int OutboxJournal::Retry(std::optional<std::int64_t> sequence) {
  int moved = 0;
  InSqliteTransaction(db_, [&] {
    // The count comes from the insert, before the delete below sets a count of its own. The old
    // sequence is kept, so the run goes ahead of newer ones and has the same delivery key as
    // before; the error and the time it was set aside are gone.
    moved = RunForSequence(QStringLiteral("INSERT INTO outbox (sequence, queued_at, procedure, cmd_index, "
                                          "parameters) SELECT sequence, queued_at, procedure, cmd_index, "
                                          "parameters FROM dead_letters"),
                           sequence);
    RunForSequence(QStringLiteral("DELETE FROM dead_letters"), sequence);
  });
  return moved;
}

int OutboxJournal::Drop(std::optional<std::int64_t> sequence) {
  // A single statement is a transaction by itself.
  return RunForSequence(QStringLiteral("DELETE FROM dead_letters"), sequence);
}

}  // namespace vistrand
