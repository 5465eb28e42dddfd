#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

  // Puts one run in the journal; true once it is on disk, or, inside a group,
  // once it is in the group's transaction. When the run cannot be made
  // durable the reason is logged and whenLost runs: at once outside a group;
  // inside one, in its place among the group's acknowledgements when the
  // group ends (the group's commit failing loses every run of the group).
  bool Enqueue(const QString& procedure, std::int16_t cmdIndex, const ProcedureParameters& parameters,
               std::function<void()> whenLost = {});

  // Group commit: the runs enqueued between the outermost BeginGroup and its
  // EndGroup reach the disk in one transaction, and the acknowledgements
  // given to AfterDurable meanwhile are held until that commit and then run
  // in the order they came. Groups nest; only the outermost one commits.
  // The event loop's thread only.
  void BeginGroup();
  void EndGroup();
  // Runs acknowledge now when no group is open, else once the group has ended.
  void AfterDurable(std::function<void()> acknowledge);
  bool InGroup() const { return groupDepth_ > 0; }
  // Transactions committed to the journal by the caller's connection.
  std::int64_t JournalCommits();

  // The host database the rows go to.
  const QString& ConnectionString() const { return connectionString_; }
  const QString& JournalPath() const { return journalPath_; }
  // Rows not yet delivered; -1 when the journal cannot be read.
  std::int64_t Waiting();
  // Waits (on the calling thread) until nothing is waiting; false after timeout.
  bool WaitUntilDelivered(std::chrono::milliseconds timeout);

 private:
  OutboxJournal* Journal();
  // Runs what the group holds, in order: the acknowledgements, and when its
  // runs were lost, their whenLost too.
  void Release(bool durable);
  // Counts runs that reached the disk and wakes the writer for them.
  void Durable(int runs);

  struct Held {
    std::function<void()> action;
    bool onlyWhenLost = false;
  };

  QString connectionString_;
  QString journalPath_;
  std::unique_ptr<OutboxJournal> journal_;  // the caller's own connection to the journal
  std::unique_ptr<OutboxWriter> writer_;
  int groupDepth_ = 0;
  int groupRuns_ = 0;  // runs in the group's open transaction
  std::vector<Held> held_;
};

}  // namespace vistrand
