/*
 * Journals each run on the caller's thread and leaves delivery to the writer, which has only the
 * journal's path and is woken once runs are on disk. Outside a group a run is durable by itself;
 * inside one the runs share a transaction, and held_ keeps acknowledgements and whenLost calls in
 * order of arrival. They are let go when the outermost group ends, or earlier when a failure has
 * rolled the group back.
 */
#include "foundation/database/AlarmOutbox.h"

#include <QThread>
#include <utility>

#include "foundation/FailureTrap.h"
#include "foundation/database/OutboxJournal.h"
#include "foundation/watch/SiteWatch.h"

namespace vistrand {
namespace {
const QString kProcedure = QStringLiteral("Vistrand, AlarmOutbox");
const QString kHead = QStringLiteral("Vistrand, AlarmOutbox() ");
}  // namespace

AlarmOutbox::AlarmOutbox(QString connectionString, QString journalPath, OutboxTiming timing)
    : connectionString_(std::move(connectionString)), journalPath_(std::move(journalPath)) {
  // The journal is opened before the writer starts, so that its file and tables exist for both.
  if (OutboxJournal* journal = Journal()) {
    Trap(kProcedure, [&] {
      const std::int64_t waiting = journal->WaitingCount();
      if (waiting > 0)
        LogAlwaysEventFile(
            kHead + QString::number(waiting) +
            QStringLiteral(" alarm rows from an earlier run wait in the journal; delivering them"));
    });
  }
  writer_ = std::make_unique<OutboxWriter>(journalPath_, connectionString_, timing);
}

AlarmOutbox::~AlarmOutbox() {
  if (groupDepth_ > 0) {
    // Depth 1 makes the next EndGroup the outermost one however deep the nesting: from 3, it goes
    // to 1, then 0, and commits.
    groupDepth_ = 1;  // what a group holds is committed before the writer's last delivery
    EndGroup();
  }
  // The writer goes before the count, so the number logged no longer changes through its
  // deliveries.
  writer_.reset();
  const std::int64_t waiting = Waiting();
  if (waiting > 0)
    LogAlwaysEventFile(
        kHead + QString::number(waiting) +
        QStringLiteral(" alarm rows wait in the journal; they are delivered after the next start"));
}

// A failed open leaves journal_ null, so the next call tries again instead of giving up for good.
OutboxJournal* AlarmOutbox::Journal() {
  if (!journal_) {
    Trap(kProcedure + QStringLiteral(", OpenJournal"),
         [&] { journal_ = std::make_unique<OutboxJournal>(journalPath_); });
  }
  return journal_.get();
}

bool AlarmOutbox::Enqueue(const QString& procedure, std::int16_t cmdIndex,
                          const ProcedureParameters& parameters, std::function<void()> whenLost) {
  const auto lost = [&] {
    if (whenLost) AfterDurable(std::move(whenLost));  // in a group: after what came before it
    return false;
  };
  OutboxJournal* journal = Journal();
  if (!journal) return lost();
  const bool grouped = InGroup();
  const bool stored = Trap(kProcedure + QStringLiteral(", Enqueue"), false, [&] {
    // The transaction starts with the group's first run, so a group that only holds
    // acknowledgements commits nothing.
    if (grouped && !journal->InGroup()) journal->BeginGroup();
    journal->Append(procedure, cmdIndex, parameters);
    return true;
  });
  if (!stored) {
    // A failure that made SQLite roll the group back took the group's earlier runs with it.
    if (grouped && groupRuns_ > 0 && !journal->InGroup()) {
      // The earlier runs' whenLost calls go out before this run's own, which keeps the order. The
      // group stays open, and its next run begins a new transaction, counted from zero.
      groupRuns_ = 0;
      Release(false);
    }
    return lost();
  }
  if (!grouped) {
    Durable(1);
    return true;
  }
  ++groupRuns_;
  if (whenLost) held_.push_back({std::move(whenLost), true});
  return true;
}

void AlarmOutbox::BeginGroup() { ++groupDepth_; }

void AlarmOutbox::EndGroup() {
  // An EndGroup without a BeginGroup does nothing, and an inner one only lowers the depth. At the
  // outermost the depth is already 0 when Release runs, so an acknowledgement that calls
  // AfterDurable runs its action at once.
  if (groupDepth_ == 0 || --groupDepth_ > 0) return;
  bool durable = true;
  if (journal_ && journal_->InGroup()) {
    durable = Trap(kProcedure + QStringLiteral(", Commit"), false, [&] {
      journal_->CommitGroup();
      return true;
    });
    if (durable)
      Durable(groupRuns_);
    else
      journal_->RollBackGroup();
  }
  groupRuns_ = 0;
  Release(durable);
}

void AlarmOutbox::AfterDurable(std::function<void()> acknowledge) {
  if (InGroup())
    held_.push_back({std::move(acknowledge), false});
  else
    acknowledge();
}

void AlarmOutbox::Release(bool durable) {
  // Taken out first: an acknowledgement may queue rows or open a group of its own.
  const std::vector<Held> held = std::exchange(held_, {});
  for (const Held& entry : held) {
    // Runs that reached the disk drop their whenLost; plain acknowledgements run either way.
    if (entry.onlyWhenLost && durable) continue;
    // Each action has a trap of its own, so one that fails does not keep the later ones from
    // running.
    Trap(kProcedure + QStringLiteral(", Acknowledge"), [&] { entry.action(); });
  }
}

void AlarmOutbox::Durable(int runs) {
  if (runs <= 0) return;
  Watch().alarmRowsJournaled.Add(runs);
  Watch().outboxDepth.Add(runs);
  writer_->Wake();
}

std::int64_t AlarmOutbox::JournalCommits() {
  OutboxJournal* journal = Journal();
  return journal ? journal->Commits() : 0;
}

std::int64_t AlarmOutbox::Waiting() {
  OutboxJournal* journal = Journal();
  if (!journal) return -1;
  return Trap(kProcedure + QStringLiteral(", Waiting"), std::int64_t{-1},
              [&] { return journal->WaitingCount(); });
}

bool AlarmOutbox::WaitUntilDelivered(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Checked before the deadline, so a timeout of zero still looks once. An unreadable journal
    // gives -1, which does not count as delivered.
    if (Waiting() == 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QThread::msleep(10);
  }
}

}  // namespace vistrand
