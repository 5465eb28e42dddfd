#include "hostdb/outbox/AlarmOutbox.h"

#include <QThread>
#include <utility>

#include "foundation/FailureTrap.h"
#include "hostdb/CallLimits.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "watch/SiteWatch.h"

namespace vistrand {
namespace {
const QString kProcedure = QStringLiteral("Vistrand, AlarmOutbox");
const QString kHead = QStringLiteral("Vistrand, AlarmOutbox() ");

// A journal step's failure text. A refused write is not logged at each try:
// it changes the journal's state, which is logged once.
template <typename Body>
std::optional<QString> JournalFailure(Body&& body) {
  if (const auto failure = CatchFailure(std::forward<Body>(body))) return failure->description;
  return std::nullopt;
}

}  // namespace

AlarmOutbox::AlarmOutbox(QString connectionString, QString journalPath, OutboxTiming timing)
    : connectionString_(std::move(connectionString)),
      journalPath_(std::move(journalPath)),
      maxRowsHeld_(timing.rowsHeldInMemory),
      retryBackoff_(
          {static_cast<int>(timing.firstRetry.count()), static_cast<int>(timing.lastRetry.count()), 0.25}) {
  retryTimer_.setSingleShot(true);
  retryTimer_.callOnTimeout([this] { RetryHeldRows(); });
  // The journal is opened before the writer starts, so that its file and tables exist for both.
  if (OutboxJournal* journal = Journal()) {
    Trap(kProcedure, [&] {
      const std::int64_t waiting = journal->WaitingCount();
      if (waiting > 0)
        LogAlwaysEventFile(
            kHead + QString::number(waiting) +
            QStringLiteral(" alarm rows from an earlier run wait in the journal; delivering them"));
    });
  } else {
    SetState(JournalState::Holding);  // said once; the rows that come are held until it opens
  }
  writer_ = std::make_unique<OutboxWriter>(journalPath_, connectionString_, timing);
}

AlarmOutbox::~AlarmOutbox() {
  if (groupDepth_ > 0) {
    groupDepth_ = 1;  // what a group holds is committed before the writer's last delivery
    EndGroup();
  }
  // The rows held in memory get a last try; what the journal still refuses is given up, said once.
  while (!held_.empty()) {
    const std::size_t before = held_.size();
    RetryHeldRows();
    if (held_.size() == before) break;
  }
  retryTimer_.stop();
  if (!held_.empty()) {
    LogAlwaysEventFile(kHead + QStringLiteral("??? ERROR, ") + QString::number(held_.size()) +
                       QStringLiteral(" alarm rows held in memory are lost at the stop: the journal ") +
                       journalPath_ + QStringLiteral(" did not take them: ") + failure_);
    std::deque<Run> lost = std::exchange(held_, {});
    lostSinceFull_ += static_cast<std::int64_t>(lost.size());
    Watch().alarmRowsNotDurable.Set(0);
    for (Run& run : lost) GiveUp(std::move(run));
  }
  writer_.reset();
  const std::int64_t waiting = Waiting();
  if (waiting > 0)
    LogAlwaysEventFile(
        kHead + QString::number(waiting) +
        QStringLiteral(" alarm rows wait in the journal; they are delivered after the next start"));
}

OutboxJournal* AlarmOutbox::Journal() {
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

bool AlarmOutbox::Enqueue(const QString& procedure, std::int16_t cmdIndex,
                          const ProcedureParameters& parameters, std::function<void()> whenLost) {
  Run run{procedure, cmdIndex, parameters, std::move(whenLost), acknowledgements_.size()};
  const auto hold = [&] {
    if (Hold(run)) return true;
    GiveUp(std::move(run));
    return false;
  };
  // Behind the rows held before it: the order of the rows is kept.
  if (!held_.empty()) return hold();
  OutboxJournal* journal = Journal();
  if (!journal) return hold();
  const bool grouped = InGroup();
  if (const auto failure = JournalFailure([&] {
        if (grouped && !journal->InGroup()) journal->BeginGroup();
        journal->Append(procedure, cmdIndex, parameters);
      })) {
    failure_ = *failure;
    if (grouped) HoldGroup();
    return hold();
  }
  if (!grouped) {
    Durable(1);
    return true;
  }
  groupRuns_.push_back(std::move(run));
  return true;
}

void AlarmOutbox::BeginGroup() { ++groupDepth_; }

void AlarmOutbox::EndGroup() {
  if (groupDepth_ == 0 || --groupDepth_ > 0) return;
  if (journal_ && journal_->InGroup()) {
    if (const auto failure = JournalFailure([&] { journal_->CommitGroup(); })) {
      failure_ = *failure;
      HoldGroup();
    } else {
      Durable(static_cast<int>(groupRuns_.size()));
    }
  }
  groupRuns_.clear();
  Release();
}

void AlarmOutbox::HoldGroup() {
  if (journal_) journal_->RollBackGroup();
  std::vector<Run> runs = std::exchange(groupRuns_, {});
  std::vector<Run> lost;
  for (Run& run : runs)
    if (!Hold(run)) lost.push_back(std::move(run));
  // Each lost run's failure path goes right after the acknowledgements that came before it.
  for (auto run = lost.rbegin(); run != lost.rend(); ++run) {
    Watch().alarmRowsLost.Add(1);
    if (run->whenLost)
      acknowledgements_.insert(
          acknowledgements_.begin() +
              static_cast<std::ptrdiff_t>(std::min(run->acknowledgementsBefore, acknowledgements_.size())),
          std::move(run->whenLost));
  }
}

void AlarmOutbox::AfterDurable(std::function<void()> acknowledge) {
  if (InGroup())
    acknowledgements_.push_back(std::move(acknowledge));
  else
    acknowledge();
}

void AlarmOutbox::Release() {
  // Taken out first: an acknowledgement may queue rows or open a group of its own.
  const std::vector<std::function<void()>> acknowledgements = std::exchange(acknowledgements_, {});
  for (const auto& acknowledge : acknowledgements)
    Trap(kProcedure + QStringLiteral(", Acknowledge"), [&] { acknowledge(); });
}

bool AlarmOutbox::Hold(Run& run) {
  if (held_.size() >= maxRowsHeld_) {
    SetState(JournalState::Full);
    ++lostSinceFull_;
    return false;
  }
  held_.push_back(std::move(run));
  Watch().alarmRowsNotDurable.Set(static_cast<std::int64_t>(held_.size()));
  if (state_ != JournalState::Full) SetState(JournalState::Holding);
  if (!retryTimer_.isActive()) ScheduleRetry(retryBackoff_.nextDelayMs());
  return true;
}

void AlarmOutbox::GiveUp(Run run) {
  Watch().alarmRowsLost.Add(1);
  if (run.whenLost) AfterDurable(std::move(run.whenLost));  // in a group: after what came before it
}

void AlarmOutbox::RetryHeldRows() {
  if (held_.empty()) return;
  // A group's transaction is open: the held rows must not join it; the next try comes at once after.
  if (InGroup()) return ScheduleRetry(0);
  OutboxJournal* journal = Journal();
  const int rows = static_cast<int>(std::min<std::size_t>(held_.size(), kRowsPerRetry));
  const auto failure = !journal ? std::optional<QString>(failure_) : JournalFailure([&] {
    journal->BeginGroup();
    for (int i = 0; i < rows; ++i)
      journal->Append(held_[i].procedure, held_[i].cmdIndex, held_[i].parameters);
    journal->CommitGroup();
  });
  if (failure) {
    failure_ = *failure;
    if (journal) journal->RollBackGroup();
    return ScheduleRetry(retryBackoff_.nextDelayMs());
  }
  held_.erase(held_.begin(), held_.begin() + rows);
  writtenFromMemory_ += rows;
  Watch().alarmRowsNotDurable.Set(static_cast<std::int64_t>(held_.size()));
  Durable(rows);
  if (!held_.empty()) return ScheduleRetry(0);
  retryBackoff_.reset();
  SetState(JournalState::Writable);
}

void AlarmOutbox::ScheduleRetry(int delayMs) { retryTimer_.start(delayMs); }

void AlarmOutbox::SetState(JournalState state) {
  if (state == state_) return;
  const JournalState before = std::exchange(state_, state);
  switch (state) {
    case JournalState::NotOpen:
      break;
    case JournalState::Writable:
      Watch().SetJournalState(QStringLiteral("writable"));
      if (before == JournalState::Holding || before == JournalState::Full)
        LogAlwaysEventFile(kHead + QStringLiteral("the journal ") + journalPath_ +
                           QStringLiteral(" takes alarm rows again; ") + QString::number(writtenFromMemory_) +
                           QStringLiteral(" rows held in memory are written to it, ") +
                           QString::number(lostSinceFull_) + QStringLiteral(" were lost"));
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

void AlarmOutbox::Durable(int runs) {
  if (runs <= 0) return;
  Watch().alarmRowsJournaled.Add(runs);
  Watch().outboxDepth.Add(runs);
  writer_->Wake();
}

void AlarmOutbox::WakeWriter() { writer_->Wake(); }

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
    if (Waiting() == 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QThread::msleep(10);
  }
}

}  // namespace vistrand
