#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "eventloop/WorkerThread.h"
#include "foundation/Backoff.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/outbox/OutboxWriter.h"

namespace vistrand {

class OutboxJournal;

// One stored-procedure run on its way to the journal.
struct JournalRow {
  QString procedure;
  std::int16_t cmdIndex = -1;
  ProcedureParameters parameters;
};

// The rows of one group, handed over together.
struct JournalBatch {
  std::uint64_t number = 0;  // 0: no batch, a request (a retry, a stop)
  QDateTime queuedAt;        // UTC, when the group ended
  std::vector<JournalRow> rows;
};

// What became of the rows, told in the order it happened.
struct JournalNote {
  std::uint64_t batch = 0;  // 0: a note about the rows held before
  // Of the batch's rows, by index: those held in memory and those given up past the bound.
  std::vector<std::uint32_t> held;
  std::vector<std::uint32_t> lost;
  std::size_t heldWritten = 0;  // rows held before, oldest first, now on disk
  std::size_t heldLost = 0;     // rows held before, given up at the stop
};

// The thread that makes the event loop's alarm rows durable in the outbox
// journal, with a connection of its own (synchronous FULL): each pass takes
// every batch handed over since the last one and commits them in one
// transaction, one disk flush. A journal that refuses (a full disk, a lock
// held by another program, an I/O error) has the rows held in memory, in
// order, every later row behind them, up to rowsHeldInMemory, retried with
// the one backoff; each change of the journal's state is one main-log line
// and shows in the site watch. What became of each batch is kept as notes
// for the event loop, which takes them when told (told) or when it waits.
class JournalAppender {
 public:
  // Rows written from memory in one transaction, so that one transaction stays short.
  static constexpr int kRowsPerRetry = 1000;

  // durable(rows) runs on the appender's thread after rows reached the disk;
  // told() runs there whenever notes are waiting to be taken.
  JournalAppender(QString journalPath, const OutboxTiming& timing, std::function<void(int)> durable,
                  std::function<void()> told);
  ~JournalAppender();  // Stop
  JournalAppender(const JournalAppender&) = delete;
  JournalAppender& operator=(const JournalAppender&) = delete;

  // Hands a batch over (any thread; batches are written in the order handed).
  void Hand(JournalBatch batch);
  // Writes the rows held in memory now, without waiting for the backoff, and waits until that is done.
  void RetryHeldNow();
  // Gives up every row still held (the stop), said once, and waits until that is done.
  void GiveUpHeld();
  // Waits until every batch handed so far has been written, held or given up.
  void WaitUntilWritten();
  // The notes since the last take, in order.
  std::vector<JournalNote> TakeNotes();
  // Ends the thread after what was handed (WaitUntilWritten first to keep nothing back).
  void Stop();

  // Rows handed over but not yet on disk or held.
  std::int64_t RowsInFlight() const { return shared_->inFlight.load(); }
  std::size_t RowsHeld() const { return shared_->held.load(); }
  // Transactions committed by the appender's connection.
  std::int64_t Commits() const { return shared_->commits.load(); }

 private:
  class Writing;
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::deque<JournalBatch> handed;
    std::vector<JournalNote> notes;
    bool retryNow = false;
    bool giveUp = false;
    std::uint64_t asked = 0;    // tickets given out (one a batch or a request)
    std::uint64_t written = 0;  // tickets the thread has finished
    // Kept here, not in the appender: a thread left to end by itself still counts.
    std::atomic<std::int64_t> inFlight{0};
    std::atomic<std::size_t> held{0};
    std::atomic<std::int64_t> commits{0};
  };
  void Ask(const std::function<void(Shared&)>& request, bool wait);

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<WorkerThread> thread_;
};

}  // namespace vistrand
