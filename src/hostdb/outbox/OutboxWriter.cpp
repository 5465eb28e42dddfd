#include "hostdb/outbox/OutboxWriter.h"

#include <memory>
#include <optional>

#include "foundation/Backoff.h"
#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/outbox/OutboxDelivery.h"
#include "hostdb/outbox/OutboxDeliveryLog.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "watch/SiteWatch.h"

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

// The writer's own state, kept and touched by its thread alone.
class OutboxWriter::Delivery {
 public:
  Delivery(QString journalPath, QString connectionString, OutboxTiming timing)
      : journalPath_(std::move(journalPath)),
        connectionString_(std::move(connectionString)),
        timing_(timing),
        backoff_(
            {static_cast<int>(timing.firstRetry.count()), static_cast<int>(timing.lastRetry.count()), 0.25}),
        log_(timing.reminder) {}

  // Delivers what waits next; says how long to wait before the next step.
  WorkerThread::Pace Step() {
    std::optional<DeliveryFailure> failure;
    bool busy = false;  // delivered something: look again at once
    // Whatever fails, the rows stay in the journal and the writer tries again.
    const auto caught = CatchFailure([&] {
      if (!journal_) journal_ = std::make_unique<OutboxJournal>(journalPath_, OutboxJournal::Sync::Normal);
      if (!host_.IsOpen()) host_.OpenOrFail(connectionString_, timing_.hostLimits);
      const DeliveryStep step = OutboxDelivery(*journal_, host_).DeliverNext();
      failure = step.failure;
      Watch().alarmRowsDelivered.Add(step.delivered);
      Watch().alarmRowsDeadLettered.Add(step.setAside);
      const std::int64_t waiting = ShowJournal(*journal_);
      if (!failure) {
        busy = step.delivered + step.setAside > 0;
        log_.OnDelivered(OutboxDeliveryLog::Clock::now(), step.delivered, waiting);
        backoff_.reset();
      }
    });
    if (caught)
      failure =
          DeliveryFailure{caught->number ? caught->number : DatabaseError::kUnavailable, caught->description};
    // Stopping: what still waits is delivered first, for as long as the database takes it.
    if (!failure) return {busy ? std::chrono::milliseconds(0) : timing_.idlePoll, true, busy};
    std::int64_t waiting = -1;
    try {
      if (journal_) waiting = ShowJournal(*journal_);
    } catch (const Failure&) {
      // The journal's own failure is the one just logged.
    }
    log_.OnFailure(OutboxDeliveryLog::Clock::now(), *failure, waiting);
    // A connection that failed is opened afresh for the next try.
    if (failure->number == DatabaseError::kUnavailable || failure->number == DatabaseError::kConnectionClosed)
      host_.Close();
    return {std::chrono::milliseconds(backoff_.nextDelayMs()), false, false};
  }

 private:
  QString journalPath_;
  QString connectionString_;
  OutboxTiming timing_;
  std::unique_ptr<OutboxJournal> journal_;
  DatabaseConnection host_;
  Backoff backoff_;
  OutboxDeliveryLog log_;
};

OutboxWriter::OutboxWriter(QString journalPath, QString connectionString, OutboxTiming timing)
    : thread_(QStringLiteral("OutboxWriter"),
              [delivery = std::make_shared<Delivery>(std::move(journalPath), std::move(connectionString),
                                                     timing)] { return delivery->Step(); }) {}

OutboxWriter::~OutboxWriter() = default;

}  // namespace vistrand
