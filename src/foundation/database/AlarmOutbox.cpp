#include "foundation/database/AlarmOutbox.h"

#include <QThread>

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
  writer_.reset();
  const std::int64_t waiting = Waiting();
  if (waiting > 0)
    LogAlwaysEventFile(
        kHead + QString::number(waiting) +
        QStringLiteral(" alarm rows wait in the journal; they are delivered after the next start"));
}

OutboxJournal* AlarmOutbox::Journal() {
  if (!journal_) {
    Trap(kProcedure + QStringLiteral(", OpenJournal"),
         [&] { journal_ = std::make_unique<OutboxJournal>(journalPath_); });
  }
  return journal_.get();
}

bool AlarmOutbox::Enqueue(const QString& procedure, std::int16_t cmdIndex,
                          const ProcedureParameters& parameters) {
  OutboxJournal* journal = Journal();
  if (!journal) return false;
  const bool stored = Trap(kProcedure + QStringLiteral(", Enqueue"), false, [&] {
    journal->Append(procedure, cmdIndex, parameters);
    return true;
  });
  if (stored) {
    Watch().alarmRowsJournaled.Add();
    Watch().outboxDepth.Add(1);
    writer_->Wake();
  }
  return stored;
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
