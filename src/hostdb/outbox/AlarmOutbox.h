#pragma once

#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Backoff.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/outbox/OutboxWriter.h"

namespace vistrand {

class OutboxJournal;

// The alarm-row outbox of the process: a row is made durable in the outbox
// journal on the caller's thread, then the writer thread delivers it to the
// host database, in order, retrying until the host has stored it or refused
// it for good. Rows still waiting when the outbox stops are delivered by the
// next one to start on the same journal.
//
// A row the journal cannot take now (a full disk, a lock held by another
// program, an I/O error) is held in memory, in order, and every row after it
// joins it there, up to OutboxTiming::rowsHeldInMemory; the outbox writes them to the journal
// as soon as it takes writes again, trying with the one backoff. Only a row
// past that bound, or one still held when the outbox stops, is given up: its
// whenLost runs. Each change of the journal's state is one main-log line and
// shows in the site watch.
class AlarmOutbox {
 public:
  // Rows written from memory in one transaction, so that one try stays short on the event loop.
  static constexpr int kRowsPerRetry = 1000;

  AlarmOutbox(QString connectionString, QString journalPath, OutboxTiming timing = {});
  ~AlarmOutbox();  // stops the writer; what waits stays in the journal
  AlarmOutbox(const AlarmOutbox&) = delete;
  AlarmOutbox& operator=(const AlarmOutbox&) = delete;

  // Puts one run in the journal; true once it is on disk (inside a group,
  // once it is in the group's transaction) or held in memory for the
  // journal. When it is given up whenLost runs: at once outside a group;
  // inside one, in its place among the group's acknowledgements when the
  // group ends.
  bool Enqueue(const QString& procedure, std::int16_t cmdIndex, const ProcedureParameters& parameters,
               std::function<void()> whenLost = {});

  // Group commit: the runs enqueued between the outermost BeginGroup and its
  // EndGroup reach the disk in one transaction, and the acknowledgements
  // given to AfterDurable meanwhile are held until that commit and then run
  // in the order they came (a failed commit puts the group's runs in memory
  // first). Groups nest; only the outermost one commits. The event loop's
  // thread only.
  void BeginGroup();
  void EndGroup();
  // Runs acknowledge now when no group is open, else once the group has ended.
  void AfterDurable(std::function<void()> acknowledge);
  bool InGroup() const { return groupDepth_ > 0; }
  // Transactions committed to the journal by the caller's connection.
  std::int64_t JournalCommits();

  // The retry timer's handler: writes the oldest rows held in memory to the
  // journal (at most kRowsPerRetry), and sets the next try.
  void RetryHeldRows();
  std::size_t RowsHeld() const { return held_.size(); }
  // Rows may wait that the writer has not seen (put back by "vistrand db outbox retry"): look now.
  void WakeWriter();

  // The host database the rows go to.
  const QString& ConnectionString() const { return connectionString_; }
  const QString& JournalPath() const { return journalPath_; }
  // Rows not yet delivered; -1 when the journal cannot be read.
  std::int64_t Waiting();
  // Waits (on the calling thread) until nothing is waiting; false after timeout.
  bool WaitUntilDelivered(std::chrono::milliseconds timeout);

 private:
  struct Run {
    QString procedure;
    std::int16_t cmdIndex = -1;
    ProcedureParameters parameters;
    std::function<void()> whenLost;
    std::size_t acknowledgementsBefore = 0;  // in a group: where its whenLost goes among them
  };
  enum class JournalState { NotOpen, Writable, Holding, Full };

  // The caller's connection, opened when missing; null (failure_ says why) when it cannot be.
  OutboxJournal* Journal();
  // Runs the group's acknowledgements, in order.
  void Release();
  // Counts runs that reached the disk and wakes the writer for them.
  void Durable(int runs);
  // Keeps run in memory behind the others; false past the bound, when the caller gives it up.
  bool Hold(Run& run);
  // The open group's runs go to memory: its transaction is gone.
  void HoldGroup();
  void GiveUp(Run run);
  void SetState(JournalState state);
  void ScheduleRetry(int delayMs);

  QString connectionString_;
  QString journalPath_;
  std::unique_ptr<OutboxJournal> journal_;  // the caller's own connection to the journal
  std::unique_ptr<OutboxWriter> writer_;
  int groupDepth_ = 0;
  std::vector<Run> groupRuns_;  // in the group's open transaction, kept until it commits
  std::vector<std::function<void()>> acknowledgements_;
  std::deque<Run> held_;  // rows the journal could not take yet, oldest first
  JournalState state_ = JournalState::NotOpen;
  QString failure_;                     // the journal's last failure
  std::int64_t writtenFromMemory_ = 0;  // since the journal last refused
  std::int64_t lostSinceFull_ = 0;
  std::size_t maxRowsHeld_;
  Backoff retryBackoff_;
  QTimer retryTimer_;
};

}  // namespace vistrand
