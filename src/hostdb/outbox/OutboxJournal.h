#pragma once

#include <sqlite3.h>

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "hostdb/SqliteStatement.h"
#include "hostdb/outbox/OutboxEntry.h"

namespace vistrand {

// The outbox journal: an SQLite file of our own (WAL, synchronous FULL) that
// holds every alarm row from the moment it is made until the host database
// has stored it, and the rows the host refused for good (dead letters). Each
// object is one connection, for one thread; several may share the file.
// Every method raises a database Failure when the file refuses.
class OutboxJournal {
 public:
  // "AlarmOutbox.db" in the program folder.
  static QString DefaultPath();

  // How a connection's own commits reach the disk.
  enum class Sync {
    // Every commit is on disk when it returns: for appends, which make rows durable.
    Full,
    // Commits reach the disk at the next checkpoint: for the writer, whose
    // removals and dead letters a power cut may undo without loss (a row
    // delivered again is found stored under its delivery key; a row set aside
    // again is set aside again).
    Normal,
  };

  // Opens the journal, creating the file (mode 0600) and its tables when
  // missing; a lock held by another connection is waited for busyWaitMs.
  explicit OutboxJournal(const QString& path, Sync sync = Sync::Full, int busyWaitMs = kBusyWaitMs);
  // Our own threads and the outbox tool share the file: their transactions are short.
  static constexpr int kBusyWaitMs = 2000;
  // Opens a journal only to read it (a copy, one set aside as corrupt): nothing is made or written.
  static std::unique_ptr<OutboxJournal> OpenToRead(const QString& path);
  ~OutboxJournal();
  OutboxJournal(const OutboxJournal&) = delete;
  OutboxJournal& operator=(const OutboxJournal&) = delete;

  const QString& Path() const { return path_; }
  // The journal's own identity, made once when the file is created.
  const QString& JournalId() const { return journalId_; }
  // The key under which the host stores an entry: unique across journals,
  // hosts and restarts. Each start gives the sequences from then on an
  // identity of their own (MarkStart), so that a number given again after
  // the journal lost its latest writes (a restored copy, a lost -wal) never
  // makes a key the host has seen.
  QString DeliveryKey(std::int64_t sequence) const;

  // A service starts on the journal: notes the time (a write, to find at once
  // a journal that takes none) and gives the sequences from the next one on
  // a new identity.
  void MarkStart(const QDateTime& now);
  // An online copy of the journal, made with SQLite's backup interface while
  // others go on writing; file must not exist. The copy can be restored as the journal.
  void BackUpTo(const QString& file);

  // Adds a run at the end; it is on disk when this returns, or, inside a
  // group, once the group is committed. Returns its sequence.
  std::int64_t Append(const QString& procedure, std::int16_t cmdIndex, const ProcedureParameters& parameters);
  // The same, queued at the time given (UTC) rather than now.
  std::int64_t Append(const QString& procedure, std::int16_t cmdIndex, const ProcedureParameters& parameters,
                      const QDateTime& queuedAt);
  // A group of appends made durable together by one commit (one disk flush).
  void BeginGroup();
  void CommitGroup();
  // Undoes the group's appends; harmless when SQLite rolled it back already.
  void RollBackGroup();
  // False once SQLite itself has rolled an open group back after a failure.
  bool InGroup() const;
  // Transactions this connection committed, counted by SQLite's commit hook.
  std::int64_t Commits() const { return commits_; }

  // The oldest waiting runs after sequence `after`, in order, at most limit.
  std::vector<OutboxEntry> Waiting(int limit, std::int64_t after = 0);
  std::int64_t WaitingCount();
  struct Summary {
    std::int64_t waiting = 0;
    std::int64_t deadLetters = 0;
    QDateTime oldestQueuedAt;  // of the waiting runs; invalid when none waits
  };
  Summary Summarize();
  // Removes delivered runs, in one transaction.
  void Remove(const std::vector<std::int64_t>& sequences);
  // Moves a waiting run to the dead letters with the host's refusal.
  void SetAside(std::int64_t sequence, std::int32_t errorNumber, const QString& error);

  std::vector<OutboxDeadLetter> DeadLetters();
  // Puts one dead letter (or all, without a sequence) back in the outbox,
  // in its old place in the order. Returns how many.
  int Retry(std::optional<std::int64_t> sequence);
  // Deletes one dead letter (or all). Returns how many.
  int Drop(std::optional<std::int64_t> sequence);

 private:
  struct ReadOnly {};
  OutboxJournal(const QString& path, ReadOnly);
  void ReadIdentity();
  void Exec(const char* sql);
  int Changes() const;
  // Runs sql on one row (with a sequence: "WHERE sequence = …" is added) or
  // on every row; returns how many rows it changed.
  int RunForSequence(const QString& sql, std::optional<std::int64_t> sequence);

  QString path_;
  QString journalId_;
  std::map<std::int64_t, QString> identityFrom_;  // the identities of the starts, by their first sequence
  // The statements made for every row, prepared once; the rest are prepared per call.
  SqliteStatement& Kept(std::unique_ptr<SqliteStatement>& statement, const char* sql);

  sqlite3* db_ = nullptr;
  std::int64_t commits_ = 0;
  std::unique_ptr<SqliteStatement> append_;
  std::unique_ptr<SqliteStatement> waiting_;
  std::unique_ptr<SqliteStatement> remove_;
};

}  // namespace vistrand
