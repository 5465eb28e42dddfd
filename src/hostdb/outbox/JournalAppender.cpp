/*
 * Moves batches of alarm rows from the callers' side to a worker thread that commits them to the
 * journal. Ask puts a batch or a request into Shared under its mutex, gives it a ticket and wakes
 * the thread. Each Step empties that mailbox, retries the rows held earlier, writes or holds the
 * new batches, then publishes notes and the last ticket covered, which releases the callers
 * waiting in Ask. Writing owns the connection, the held rows and the backoff without a lock, since
 * only its thread uses them. Calls that wait must not come from the durable or told callbacks,
 * which run inside Step.
 */
#include "hostdb/outbox/JournalAppender.h"

#include <optional>
#include <utility>

#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "hostdb/CallLimits.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "watch/SiteWatch.h"

namespace vistrand {
namespace {

const QString kHead = QStringLiteral("Vistrand, AlarmOutbox() ");
// With nothing held the thread sleeps until a batch wakes it; this only bounds the sleep.
constexpr std::chrono::seconds kIdleWait{60};
// A thread stuck in a journal that hangs is left to end by itself after this.
constexpr std::chrono::seconds kStopWait{10};

// A journal step's failure text. A refused write is not logged at each try:
// it changes the journal's state, which is logged once.
template <typename Body>
std::optional<QString> JournalFailure(Body&& body) {
  if (const auto failure = CatchFailure(std::forward<Body>(body))) return failure->description;
  return std::nullopt;
}

}  // namespace

// The appender's own state, kept and touched by its thread alone.
class JournalAppender::Writing {
 public:
  Writing(QString journalPath, const OutboxTiming& timing, std::shared_ptr<Shared> shared,
          std::function<void(int)> durable, std::function<void()> told)
      : journalPath_(std::move(journalPath)),
        maxRowsHeld_(timing.rowsHeldInMemory),
        retryBackoff_(
            {static_cast<int>(timing.firstRetry.count()), static_cast<int>(timing.lastRetry.count()), 0.25}),
        shared_(std::move(shared)),
        durable_(std::move(durable)),
        told_(std::move(told)) {}

  // The order within a pass matters: held rows first, so that new batches can go straight to the
  // journal once memory is empty; giving up last, so that it also covers rows held in this same
  // pass.
  WorkerThread::Pace Step() {
    std::deque<JournalBatch> batches;
    bool retryNow = false;
    bool giveUp = false;
    std::uint64_t upTo = 0;
    {
      const std::lock_guard lock(shared_->mutex);
      // The swap keeps the lock short: callers can hand over more while the disk is busy.
      batches.swap(shared_->handed);
      retryNow = std::exchange(shared_->retryNow, false);
      giveUp = std::exchange(shared_->giveUp, false);
      // Read under the same lock as the swap, so each ticket up to upTo belongs to something this
      // pass has taken. If ticket 6 arrives while a pass with upTo 5 is writing, its waiter stays
      // blocked until a later pass.
      upTo = shared_->asked;
    }
    std::vector<JournalNote> notes;
    if (!started_) {
      started_ = true;
      // Said once at the start; the rows that come are held until it opens.
      if (!Journal()) SetState(JournalState::Holding);
    }
    // An explicit request skips the backoff; otherwise rows wait until nextRetry_, even when new
    // batches wake the thread earlier.
    if (!held_.empty() && (retryNow || std::chrono::steady_clock::now() >= nextRetry_)) RetryHeld(notes);
    if (!batches.empty()) {
      std::int64_t rows = 0;
      for (const JournalBatch& batch : batches) rows += static_cast<std::int64_t>(batch.rows.size());
      // Behind the rows held before them: the order of the rows is kept.
      if (held_.empty() && Write(batches)) {
        // One note stands for the whole commit: after batches 4, 5 and 6 went in together it
        // carries 6, with both index lists empty.
        notes.push_back({batches.back().number, {}, {}, 0, 0});
      } else {
        for (JournalBatch& batch : batches) Hold(batch, notes);
      }
      // Lowered only after the rows are on disk or counted as held, so they do not drop out of
      // both counters in between.
      shared_->inFlight.fetch_sub(rows);
    }
    if (giveUp) GiveUp(notes);
    CountCommits();
    {
      const std::lock_guard lock(shared_->mutex);
      // Notes not yet taken stay in front, which keeps them in the order things happened.
      if (shared_->notes.empty())
        shared_->notes = std::move(notes);
      else
        for (JournalNote& note : notes) shared_->notes.push_back(std::move(note));
      // Set together with the notes under one lock: a caller released by this ticket finds the
      // notes of its batch already there.
      shared_->written = upTo;
    }
    shared_->done.notify_all();
    // Called outside the lock, so the callback may take the notes; the mutex is not recursive.
    if (told_) told_();
    if (held_.empty()) return {kIdleWait, true, false};
    const auto untilRetry =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextRetry_ - std::chrono::steady_clock::now());
    // The retry time may have passed while this pass was writing, hence the floor of zero.
    return {std::max(untilRetry, std::chrono::milliseconds(0)), true, false};
  }

 private:
  // NotOpen is only the starting value. Full ends when the last held row is written, not when the
  // first place becomes free.
  enum class JournalState { NotOpen, Writable, Holding, Full };

  // The appender's connection, opened when missing; null (failure_ says why) when it cannot be.
  OutboxJournal* Journal() {
    if (!journal_) {
      if (const auto failure = JournalFailure([&] {
            journal_ = std::make_unique<OutboxJournal>(journalPath_, OutboxJournal::Sync::Full,
                                                       CallLimits::EventLoop().sqliteBusyWaitMs);
          }))
        failure_ = *failure;
      else if (held_.empty())
        SetState(JournalState::Writable);
    }
    return journal_.get();
  }

  // Copies the connection's count into Shared, where other threads can read it without touching
  // the connection.
  void CountCommits() {
    if (journal_) shared_->commits.store(journal_->Commits());
  }

  // Every row of the batches in one transaction; false (failure_ says why) when the journal refused.
  bool Write(const std::deque<JournalBatch>& batches) {
    OutboxJournal* journal = Journal();
    if (!journal) return false;
    int rows = 0;
    const auto failure = JournalFailure([&] {
      journal->BeginGroup();
      for (const JournalBatch& batch : batches)
        for (const JournalRow& row : batch.rows) {
          journal->Append(row.procedure, row.cmdIndex, row.parameters, batch.queuedAt);
          ++rows;
        }
      journal->CommitGroup();
    });
    if (failure) {
      failure_ = *failure;
      journal->RollBackGroup();
      return false;
    }
    // Runs after the commit, so the count covers only rows that are on disk.
    if (rows > 0) durable_(rows);
    return true;
  }

  // Keeps the batch's rows in memory behind the others; those past the bound are given up.
  void Hold(JournalBatch& batch, std::vector<JournalNote>& notes) {
    JournalNote note{batch.number, {}, {}, 0, 0};
    for (std::uint32_t i = 0; i < batch.rows.size(); ++i) {
      if (held_.size() >= maxRowsHeld_) {
        SetState(JournalState::Full);
        ++lostSinceFull_;
        Watch().alarmRowsLost.Add(1);
        note.lost.push_back(i);
        continue;
      }
      held_.push_back({std::move(batch.rows[i]), batch.queuedAt});
      note.held.push_back(i);
      // After a partial retry there is room again, but the state stays Full; going back to Holding
      // here would log a new line each time the memory filled up again.
      if (state_ != JournalState::Full) SetState(JournalState::Holding);
      // Only the first held row sets the retry time. If later rows set it too, steady arrivals
      // would keep pushing the retry away.
      if (!retryScheduled_) {
        retryScheduled_ = true;
        nextRetry_ =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(retryBackoff_.nextDelayMs());
      }
    }
    ShowHeld();
    notes.push_back(std::move(note));
  }

  // Writes the oldest rows held in memory to the journal, kRowsPerRetry a transaction, until
  // none is left or the journal refuses again (the next try after the backoff).
  void RetryHeld(std::vector<JournalNote>& notes) {
    JournalNote note;
    while (!held_.empty()) {
      OutboxJournal* journal = Journal();
      const int rows = static_cast<int>(std::min<std::size_t>(held_.size(), kRowsPerRetry));
      // A journal that cannot be opened counts as a refusal, with the reason Journal() left in
      // failure_.
      const auto failure = !journal ? std::optional<QString>(failure_) : JournalFailure([&] {
        journal->BeginGroup();
        for (int i = 0; i < rows; ++i)
          journal->Append(held_[i].row.procedure, held_[i].row.cmdIndex, held_[i].row.parameters,
                          held_[i].queuedAt);
        journal->CommitGroup();
      });
      if (failure) {
        failure_ = *failure;
        if (journal) journal->RollBackGroup();
        nextRetry_ =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(retryBackoff_.nextDelayMs());
        break;
      }
      // Removed only after the commit; a refused transaction leaves its rows in place at the
      // front, still oldest first.
      held_.erase(held_.begin(), held_.begin() + rows);
      writtenFromMemory_ += rows;
      note.heldWritten += static_cast<std::size_t>(rows);
      ShowHeld();
      durable_(rows);
    }
    // Told even when a later transaction was refused, since the rows before it are on disk.
    if (note.heldWritten > 0) notes.push_back(std::move(note));
    if (!held_.empty()) return;
    retryScheduled_ = false;
    // The next refusal starts again from the first delay, not from the length the last outage had
    // reached.
    retryBackoff_.reset();
    SetState(JournalState::Writable);
  }

  // Drops the held rows and reports their number in heldLost. The log line has to come before the
  // clear, as it takes the count from held_.
  void GiveUp(std::vector<JournalNote>& notes) {
    if (held_.empty()) return;
    LogAlwaysEventFile(kHead + QStringLiteral("??? ERROR, ") + QString::number(held_.size()) +
                       QStringLiteral(" alarm rows held in memory are lost at the stop: the journal ") +
                       journalPath_ + QStringLiteral(" did not take them: ") + failure_);
    JournalNote note;
    note.heldLost = held_.size();
    lostSinceFull_ += static_cast<std::int64_t>(held_.size());
    Watch().alarmRowsLost.Add(static_cast<std::int64_t>(held_.size()));
    held_.clear();
    retryScheduled_ = false;
    ShowHeld();
    notes.push_back(std::move(note));
  }

  // Belongs after each change of held_, as both the shared counter and the site watch are set from
  // its size.
  void ShowHeld() {
    shared_->held.store(held_.size());
    Watch().alarmRowsNotDurable.Set(static_cast<std::int64_t>(held_.size()));
  }

  void SetState(JournalState state) {
    // Callers may set the same state for row after row; only a real change reaches the log and the
    // site watch.
    if (state == state_) return;
    const JournalState before = std::exchange(state_, state);
    switch (state) {
      case JournalState::NotOpen:
        break;
      case JournalState::Writable:
        Watch().SetJournalState(QStringLiteral("writable"));
        // The first opening at the start logs nothing; only the end of an outage does.
        if (before == JournalState::Holding || before == JournalState::Full)
          LogAlwaysEventFile(kHead + QStringLiteral("the journal ") + journalPath_ +
                             QStringLiteral(" takes alarm rows again; ") +
                             QString::number(writtenFromMemory_) +
                             QStringLiteral(" rows held in memory are written to it, ") +
                             QString::number(lostSinceFull_) + QStringLiteral(" were lost"));
        // Cleared after the log line has used them, so that the next outage counts from zero.
        writtenFromMemory_ = 0;
        lostSinceFull_ = 0;
        break;
      case JournalState::Holding:
        Watch().SetJournalState(QStringLiteral("holding rows in memory"));
        LogAlwaysEventFile(
            kHead + QStringLiteral("??? ERROR, the journal ") + journalPath_ +
            QStringLiteral(" cannot take alarm rows; they are held in memory, in order, up to ") +
            QString::number(maxRowsHeld_) + QStringLiteral(", and written to it as soon as it takes them: ") +
            failure_);
        break;
      case JournalState::Full:
        Watch().SetJournalState(QStringLiteral("full: rows are lost"));
        LogAlwaysEventFile(
            kHead + QStringLiteral("??? ERROR, ") + QString::number(maxRowsHeld_) +
            QStringLiteral(" alarm rows are held in memory, the most it holds; every further row "
                           "is lost until the journal ") +
            journalPath_ + QStringLiteral(" takes rows again: ") + failure_);
        break;
    }
  }

  // A row taken out of its batch keeps the batch's queuedAt, so a late write still records when
  // the group ended.
  struct HeldRow {
    JournalRow row;
    QDateTime queuedAt;
  };

  QString journalPath_;
  std::size_t maxRowsHeld_;
  Backoff retryBackoff_;
  std::shared_ptr<Shared> shared_;
  std::function<void(int)> durable_;
  std::function<void()> told_;
  std::unique_ptr<OutboxJournal> journal_;
  std::deque<HeldRow> held_;  // rows the journal could not take yet, oldest first
  bool started_ = false;
  bool retryScheduled_ = false;
  // Means something only while rows are held.
  std::chrono::steady_clock::time_point nextRetry_;
  JournalState state_ = JournalState::NotOpen;
  QString failure_;                     // the journal's last failure
  std::int64_t writtenFromMemory_ = 0;  // since the journal last refused
  // Also counts rows given up at a stop; goes back to zero when the journal becomes Writable.
  std::int64_t lostSinceFull_ = 0;
};

JournalAppender::JournalAppender(QString journalPath, const OutboxTiming& timing,
                                 std::function<void(int)> durable, std::function<void()> told)
    : shared_(std::make_shared<Shared>()) {
  auto writing =
      std::make_shared<Writing>(std::move(journalPath), timing, shared_, std::move(durable), std::move(told));
  // The thread's function shares ownership of Writing, which shares Shared; both outlive this
  // object if the thread is still stuck after kStopWait.
  thread_ = std::make_unique<WorkerThread>(QStringLiteral("OutboxJournal"),
                                           [writing = std::move(writing)] { return writing->Step(); });
}

JournalAppender::~JournalAppender() { Stop(); }

// The request runs with the mutex locked, so it must be short and must not call back into the
// appender. Its change and its ticket are made under the same lock, so a pass sees both or
// neither. With wait set, the call blocks until a pass has covered the ticket.
void JournalAppender::Ask(const std::function<void(Shared&)>& request, bool wait) {
  std::unique_lock lock(shared_->mutex);
  request(*shared_);
  const std::uint64_t ticket = ++shared_->asked;
  lock.unlock();
  thread_->Wake();
  if (!wait) return;
  lock.lock();
  shared_->done.wait(lock, [&] { return shared_->written >= ticket; });
}

void JournalAppender::Hand(JournalBatch batch) {
  // Counted before the batch becomes visible to the thread, which could otherwise subtract the
  // rows first and show a negative number.
  shared_->inFlight.fetch_add(static_cast<std::int64_t>(batch.rows.size()));
  Ask([&](Shared& shared) { shared.handed.push_back(std::move(batch)); }, false);
}

// Returning means the attempt was made, not that it succeeded: if the journal refuses again, the
// rows are still held.
void JournalAppender::RetryHeldNow() {
  Ask([](Shared& shared) { shared.retryNow = true; }, true);
}

void JournalAppender::GiveUpHeld() {
  Ask([](Shared& shared) { shared.giveUp = true; }, true);
}

void JournalAppender::WaitUntilWritten() {
  // A request that changes nothing but still takes a ticket, behind those of all batches handed
  // before it.
  Ask([](Shared&) {}, true);
}

std::vector<JournalNote> JournalAppender::TakeNotes() {
  const std::lock_guard lock(shared_->mutex);
  // Leaves an empty list behind, so each note is taken once.
  return std::exchange(shared_->notes, {});
}

void JournalAppender::Stop() {
  if (thread_) thread_->Stop(kStopWait);
}

}  // namespace vistrand
