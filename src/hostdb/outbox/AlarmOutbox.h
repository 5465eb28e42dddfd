#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "eventloop/WorkerThread.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/outbox/JournalAppender.h"
#include "hostdb/outbox/OutboxWriter.h"

namespace vistrand {

class OutboxJournal;

// The alarm-row outbox of the process: a row is made durable in the outbox
// journal by the journal's own thread (JournalAppender), then the writer
// thread delivers it to the host database, in order, retrying until the host
// has stored it or refused it for good. Rows still waiting when the outbox
// stops are delivered by the next one to start on the same journal.
//
// The event loop hands each group's rows over and goes on; the
// acknowledgements that follow them (the host events to the workstations)
// wait for the journal's answer, which comes back to the loop, and then run
// in the order they came. A row the journal cannot take now (a full disk, a
// lock held by another program, an I/O error) is held in memory, in order,
// and every row after it joins it there, up to OutboxTiming::rowsHeldInMemory;
// its acknowledgements go out, and the journal's thread writes the rows as
// soon as it takes writes again, trying with the one backoff. Only a row past
// that bound, or one still held when the outbox stops, is given up: its
// whenLost runs. Each change of the journal's state is one main-log line and
// shows in the site watch.
class AlarmOutbox {
 public:
  AlarmOutbox(QString connectionString, QString journalPath, OutboxTiming timing = {});
  ~AlarmOutbox();  // writes what was handed over, then stops the writer; what waits stays in the journal
  AlarmOutbox(const AlarmOutbox&) = delete;
  AlarmOutbox& operator=(const AlarmOutbox&) = delete;

  // Takes one run for the journal (outside a group, as a group of its own);
  // true. The acknowledgements given after it wait until it is on disk or
  // held in memory. When it is given up, whenLost runs in its place among
  // the acknowledgements of its group.
  bool Enqueue(const QString& procedure, std::int16_t cmdIndex, ProcedureParameters parameters,
               std::function<void()> whenLost = {});

  // Group commit: the runs enqueued between the outermost BeginGroup and its
  // EndGroup are handed to the journal together (with others handed while it
  // was busy, one transaction), and the acknowledgements given to
  // AfterDurable meanwhile are held until the journal has answered for them,
  // then run in the order they came. Groups nest; only the outermost one
  // hands over. The event loop's thread only.
  void BeginGroup();
  void EndGroup();
  // Runs acknowledge now when no group is open and nothing waits for the
  // journal, else behind what waits.
  void AfterDurable(std::function<void()> acknowledge);
  bool InGroup() const { return groupDepth_ > 0; }
  // Waits (on the event loop's thread) for the journal's answer to every row
  // handed over, and runs the acknowledgements that waited for it: before a
  // workstation link goes, at the stop.
  void Flush();
  // Transactions committed to the journal by the journal's thread.
  std::int64_t JournalCommits() const;

  // The retry timer's handler: writes the rows held in memory to the journal now, and waits for it.
  void RetryHeldRows();
  std::size_t RowsHeld() const;
  // Rows may wait that the writer has not seen (put back by "vistrand db outbox retry"): look now.
  void WakeWriter();

  // The host database the rows go to.
  const QString& ConnectionString() const { return connectionString_; }
  const QString& JournalPath() const { return journalPath_; }
  // Rows not yet delivered (in the journal or on their way to it); -1 when the journal cannot be read.
  std::int64_t Waiting();
  // Waits (on the calling thread) until nothing is waiting; false after timeout.
  bool WaitUntilDelivered(std::chrono::milliseconds timeout);

 private:
  // A run's whenLost, and where it goes among its group's acknowledgements.
  struct LostHook {
    std::function<void()> whenLost;
    std::size_t acknowledgementsBefore = 0;
  };
  // A group handed to the journal, waiting for its answer.
  struct InFlight {
    std::uint64_t number = 0;
    std::vector<std::function<void()>> acknowledgements;
    std::vector<LostHook> hooks;  // one a row
  };

  // The journal's answer came (or was waited for): runs what waited for it, in order.
  void Answered();
  void Handle(JournalNote& note);
  // The event loop's connection to the journal, for reading; null when it cannot be opened.
  OutboxJournal* Journal();
  static void Release(std::vector<std::function<void()>>& acknowledgements);

  QString connectionString_;
  QString journalPath_;
  std::unique_ptr<OutboxJournal> journal_;  // the event loop's own connection, for reading
  std::unique_ptr<OutboxWriter> writer_;
  std::unique_ptr<JournalAppender> appender_;  // goes before the writer it wakes
  int groupDepth_ = 0;
  std::vector<JournalRow> groupRows_;  // of the open group, handed over when it ends
  std::vector<LostHook> groupHooks_;
  std::vector<std::function<void()>> acknowledgements_;
  std::deque<InFlight> inFlight_;                // oldest first
  std::deque<std::function<void()>> heldHooks_;  // of the rows held in memory, oldest first
  std::deque<JournalNote> notes_;                // taken, not yet handled
  bool answering_ = false;
  std::uint64_t nextBatch_ = 1;
  ReplyGuard<AlarmOutbox> replyGuard_{this};  // last: the journal's answers find it gone first
};

}  // namespace vistrand
