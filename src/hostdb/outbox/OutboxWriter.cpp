#include "hostdb/outbox/OutboxWriter.h"

#include <condition_variable>
#include <mutex>

#include "foundation/Backoff.h"
#include "foundation/FailureTrap.h"
#include "foundation/watch/SiteWatch.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/outbox/OutboxDelivery.h"
#include "hostdb/outbox/OutboxDeliveryLog.h"
#include "hostdb/outbox/OutboxJournal.h"

namespace vistrand {
namespace {

// The journal's figures for the site watch; the number of rows waiting.
std::int64_t ShowJournal(OutboxJournal& journal) {
  const OutboxJournal::Summary summary = journal.Summarize();
  Watch().outboxDepth.Set(summary.waiting);
  Watch().deadLetters.Set(summary.deadLetters);
  Watch().SetOutboxOldest(summary.oldestQueuedAt);
  return summary.waiting;
}

}  // namespace

struct OutboxWriter::Shared {
  QString journalPath;
  QString connectionString;
  OutboxTiming timing;
  std::mutex mutex;
  std::condition_variable changed;
  bool woken = false;
  bool stopping = false;
  bool abandoned = false;  // the stop stopped waiting: end after the step under way
  bool ended = false;
};

OutboxWriter::OutboxWriter(QString journalPath, QString connectionString, OutboxTiming timing)
    : shared_(std::make_shared<Shared>()) {
  shared_->journalPath = std::move(journalPath);
  shared_->connectionString = std::move(connectionString);
  shared_->timing = timing;
  thread_ = std::thread(&OutboxWriter::Run, shared_);
}

OutboxWriter::~OutboxWriter() { Stop(std::chrono::seconds(2)); }

void OutboxWriter::Wake() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->woken = true;
  }
  shared_->changed.notify_all();
}

bool OutboxWriter::Stop(std::chrono::milliseconds wait) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->changed.notify_all();
  const bool ended = shared_->changed.wait_for(lock, wait, [this] { return shared_->ended; });
  if (!ended) shared_->abandoned = true;
  lock.unlock();
  // A delivery stuck on a hung server must not hold up the process: the thread
  // keeps what it needs and ends by itself, or with the process.
  if (ended)
    thread_.join();
  else
    thread_.detach();
  return ended;
}

void OutboxWriter::Run(std::shared_ptr<Shared> shared) {
  std::unique_ptr<OutboxJournal> journal;
  DatabaseConnection host;
  Backoff backoff({static_cast<int>(shared->timing.firstRetry.count()),
                   static_cast<int>(shared->timing.lastRetry.count()), 0.25});
  OutboxDeliveryLog log(shared->timing.reminder);
  for (;;) {
    std::optional<DeliveryFailure> failure;
    bool busy = false;  // delivered something: look again at once
    // Whatever fails, the rows stay in the journal and the writer tries again.
    const auto caught = CatchFailure([&] {
      if (!journal)
        journal = std::make_unique<OutboxJournal>(shared->journalPath, OutboxJournal::Sync::Normal);
      if (!host.IsOpen()) host.OpenOrFail(shared->connectionString, shared->timing.hostLimits);
      const DeliveryStep step = OutboxDelivery(*journal, host).DeliverNext();
      failure = step.failure;
      Watch().alarmRowsDelivered.Add(step.delivered);
      Watch().alarmRowsDeadLettered.Add(step.setAside);
      const std::int64_t waiting = ShowJournal(*journal);
      if (!failure) {
        busy = step.delivered + step.setAside > 0;
        log.OnDelivered(OutboxDeliveryLog::Clock::now(), step.delivered, waiting);
        backoff.reset();
      }
    });
    if (caught)
      failure =
          DeliveryFailure{caught->number ? caught->number : DatabaseError::kUnavailable, caught->description};
    std::chrono::milliseconds wait = busy ? std::chrono::milliseconds(0) : shared->timing.idlePoll;
    if (failure) {
      std::int64_t waiting = -1;
      try {
        if (journal) waiting = ShowJournal(*journal);
      } catch (const Failure&) {
        // The journal's own failure is the one just logged.
      }
      log.OnFailure(OutboxDeliveryLog::Clock::now(), *failure, waiting);
      // A connection that failed is opened afresh for the next try.
      if (failure->number == DatabaseError::kUnavailable ||
          failure->number == DatabaseError::kConnectionClosed)
        host.Close();
      wait = std::chrono::milliseconds(backoff.nextDelayMs());
    }
    std::unique_lock lock(shared->mutex);
    // Stopping: what still waits is delivered first, for as long as the database takes it.
    if (shared->stopping && (failure || !busy || shared->abandoned)) break;
    if (!shared->stopping) {
      const bool retrying = failure.has_value();
      shared->changed.wait_for(lock, wait, [&] { return shared->stopping || (!retrying && shared->woken); });
      shared->woken = false;
      if (shared->stopping && retrying) break;
    }
  }
  const std::lock_guard lock(shared->mutex);
  shared->ended = true;
  shared->changed.notify_all();
}

}  // namespace vistrand
