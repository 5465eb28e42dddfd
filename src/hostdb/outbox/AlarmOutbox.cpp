#include "hostdb/outbox/AlarmOutbox.h"

#include <QScopeGuard>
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

}  // namespace

AlarmOutbox::AlarmOutbox(QString connectionString, QString journalPath, OutboxTiming timing)
    : connectionString_(std::move(connectionString)), journalPath_(std::move(journalPath)) {
  // The journal is opened before the threads start, so that its file and tables exist for them.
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
  appender_ = std::make_unique<JournalAppender>(
      journalPath_, timing,
      [writer = writer_.get()](int rows) {
        Watch().alarmRowsJournaled.Add(rows);
        Watch().outboxDepth.Add(rows);
        writer->Wake();
      },
      [receiver = replyGuard_.Weak()] {
        ReplyOnEventLoop(receiver, [](AlarmOutbox& outbox) { outbox.Answered(); });
      });
  // Its connection opened (or its failure said) before the first row comes.
  appender_->WaitUntilWritten();
}

AlarmOutbox::~AlarmOutbox() {
  if (groupDepth_ > 0) {
    groupDepth_ = 1;  // what a group holds is written before the writer's last delivery
    EndGroup();
  }
  Flush();
  // The rows held in memory get a last try; what the journal still refuses is given up, said once.
  if (RowsHeld() > 0) RetryHeldRows();
  appender_->GiveUpHeld();
  Answered();
  appender_.reset();
  writer_.reset();
  const std::int64_t waiting = Waiting();
  if (waiting > 0)
    LogAlwaysEventFile(
        kHead + QString::number(waiting) +
        QStringLiteral(" alarm rows wait in the journal; they are delivered after the next start"));
}

OutboxJournal* AlarmOutbox::Journal() {
  if (!journal_) {
    CatchFailure([&] {
      journal_ = std::make_unique<OutboxJournal>(journalPath_, OutboxJournal::Sync::Full,
                                                 CallLimits::EventLoop().sqliteBusyWaitMs);
    });
  }
  return journal_.get();
}

bool AlarmOutbox::Enqueue(const QString& procedure, std::int16_t cmdIndex, ProcedureParameters parameters,
                          std::function<void()> whenLost) {
  const bool alone = !InGroup();
  if (alone) BeginGroup();
  groupHooks_.push_back({std::move(whenLost), acknowledgements_.size()});
  groupRows_.push_back({procedure, cmdIndex, std::move(parameters)});
  if (alone) EndGroup();
  return true;
}

void AlarmOutbox::BeginGroup() { ++groupDepth_; }

void AlarmOutbox::EndGroup() {
  if (groupDepth_ == 0 || --groupDepth_ > 0) return;
  std::vector<std::function<void()>> acknowledgements = std::exchange(acknowledgements_, {});
  if (groupRows_.empty()) {
    groupHooks_.clear();
    if (inFlight_.empty()) return Release(acknowledgements);
    // Behind the rows still on their way: the order of the events is kept.
    auto& behind = inFlight_.back().acknowledgements;
    for (auto& acknowledge : acknowledgements) behind.push_back(std::move(acknowledge));
    return;
  }
  const std::uint64_t number = nextBatch_++;
  inFlight_.push_back({number, std::move(acknowledgements), std::exchange(groupHooks_, {})});
  appender_->Hand({number, QDateTime::currentDateTimeUtc(), std::exchange(groupRows_, {})});
}

void AlarmOutbox::AfterDurable(std::function<void()> acknowledge) {
  if (InGroup())
    acknowledgements_.push_back(std::move(acknowledge));
  else if (!inFlight_.empty())
    inFlight_.back().acknowledgements.push_back(std::move(acknowledge));
  else
    acknowledge();
}

void AlarmOutbox::Flush() {
  if (inFlight_.empty() && notes_.empty()) return;
  appender_->WaitUntilWritten();
  Answered();
}

void AlarmOutbox::Answered() {
  for (JournalNote& note : appender_->TakeNotes()) notes_.push_back(std::move(note));
  // An acknowledgement that lets events run may bring the next answer: it joins the queue.
  if (answering_) return;
  answering_ = true;
  const auto done = qScopeGuard([&] { answering_ = false; });
  while (!notes_.empty()) {
    JournalNote note = std::move(notes_.front());
    notes_.pop_front();
    Handle(note);
  }
}

void AlarmOutbox::Handle(JournalNote& note) {
  for (std::size_t i = 0; i < note.heldWritten && !heldHooks_.empty(); ++i) heldHooks_.pop_front();
  for (std::size_t i = 0; i < note.heldLost && !heldHooks_.empty(); ++i) {
    const std::function<void()> whenLost = std::move(heldHooks_.front());
    heldHooks_.pop_front();
    if (whenLost) Trap(kProcedure + QStringLiteral(", Acknowledge"), [&] { whenLost(); });
  }
  if (note.batch == 0) return;
  // The journal answers for the batches in the order they were handed: every one up to this is done.
  while (!inFlight_.empty() && inFlight_.front().number <= note.batch) {
    InFlight flight = std::move(inFlight_.front());
    inFlight_.pop_front();
    if (flight.number == note.batch) {
      for (const std::uint32_t row : note.held) heldHooks_.push_back(std::move(flight.hooks[row].whenLost));
      // Each lost run's failure path goes right after the acknowledgements that came before it.
      for (auto row = note.lost.rbegin(); row != note.lost.rend(); ++row) {
        LostHook& hook = flight.hooks[*row];
        if (hook.whenLost)
          flight.acknowledgements.insert(
              flight.acknowledgements.begin() +
                  static_cast<std::ptrdiff_t>(
                      std::min(hook.acknowledgementsBefore, flight.acknowledgements.size())),
              std::move(hook.whenLost));
      }
    }
    Release(flight.acknowledgements);
  }
}

void AlarmOutbox::Release(std::vector<std::function<void()>>& acknowledgements) {
  for (const auto& acknowledge : acknowledgements)
    Trap(kProcedure + QStringLiteral(", Acknowledge"), [&] { acknowledge(); });
}

void AlarmOutbox::RetryHeldRows() {
  appender_->RetryHeldNow();
  Answered();
}

std::size_t AlarmOutbox::RowsHeld() const { return appender_->RowsHeld(); }

void AlarmOutbox::WakeWriter() { writer_->Wake(); }

std::int64_t AlarmOutbox::JournalCommits() const { return appender_->Commits(); }

std::int64_t AlarmOutbox::Waiting() {
  // Read before the journal: a row counted on its way may be counted in the journal too, never neither.
  const std::int64_t onTheirWay = appender_ ? appender_->RowsInFlight() : 0;
  OutboxJournal* journal = Journal();
  if (!journal) return -1;
  const std::int64_t inJournal = Trap(kProcedure + QStringLiteral(", Waiting"), std::int64_t{-1},
                                      [&] { return journal->WaitingCount(); });
  return inJournal < 0 ? inJournal : inJournal + onTheirWay;
}

bool AlarmOutbox::WaitUntilDelivered(std::chrono::milliseconds timeout) {
  Flush();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (Waiting() == 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QThread::msleep(10);
  }
}

}  // namespace vistrand
