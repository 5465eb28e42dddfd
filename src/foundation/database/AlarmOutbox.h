#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>

#include "foundation/database/DBspCommandOutput.h"
#include "foundation/database/OutboxWriter.h"

namespace vistrand {

class OutboxJournal;

// The alarm-row outbox of the process: a row is made durable in the outbox
// journal on the caller's thread, then the writer thread delivers it to the
// host database, in order, retrying until the host has stored it or refused
// it for good. Rows still waiting when the outbox stops are delivered by the
// next one to start on the same journal.
class AlarmOutbox {
 public:
  AlarmOutbox(QString connectionString, QString journalPath, OutboxTiming timing = {});
  ~AlarmOutbox();  // stops the writer; what waits stays in the journal
  AlarmOutbox(const AlarmOutbox&) = delete;
  AlarmOutbox& operator=(const AlarmOutbox&) = delete;

  // Puts one run in the journal; true once it is on disk. A false result was
  // logged with its reason, and the caller takes its own failure path.
  bool Enqueue(const QString& procedure, std::int16_t cmdIndex, const ProcedureParameters& parameters);

  // The host database the rows go to.
  const QString& ConnectionString() const { return connectionString_; }
  const QString& JournalPath() const { return journalPath_; }
  // Rows not yet delivered; -1 when the journal cannot be read.
  std::int64_t Waiting();
  // Waits (on the calling thread) until nothing is waiting; false after timeout.
  bool WaitUntilDelivered(std::chrono::milliseconds timeout);

 private:
  OutboxJournal* Journal();

  QString connectionString_;
  QString journalPath_;
  std::unique_ptr<OutboxJournal> journal_;  // the caller's own connection to the journal
  std::unique_ptr<OutboxWriter> writer_;
};

}  // namespace vistrand
