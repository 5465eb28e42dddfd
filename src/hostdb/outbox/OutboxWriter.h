#pragma once

#include <QString>
#include <chrono>

#include "eventloop/WorkerThread.h"
#include "hostdb/CallLimits.h"

namespace vistrand {

// How the writer paces itself.
struct OutboxTiming {
  std::chrono::milliseconds firstRetry{1000};  // after the first failed delivery, doubling
  std::chrono::milliseconds lastRetry{60000};  // the longest wait between tries
  // With nothing to do the writer still looks at the journal this often, for
  // rows put back by "vistrand db outbox retry".
  std::chrono::milliseconds idlePoll{5000};
  std::chrono::milliseconds reminder{60000};     // between the log lines of one outage
  CallLimits hostLimits = CallLimits::Worker();  // of the writer's own host connection
  // Rows the outbox holds in memory while the journal cannot take them; a row past these is lost.
  std::size_t rowsHeldInMemory = 100000;
};

// The thread that delivers the outbox journal to the host database, with its
// own connections to both, so that no delivery ever waits on the event loop's
// thread or makes it wait. It starts at once and runs until stopped.
class OutboxWriter {
 public:
  OutboxWriter(QString journalPath, QString connectionString, OutboxTiming timing = {});
  ~OutboxWriter();  // Stop with a short wait
  OutboxWriter(const OutboxWriter&) = delete;
  OutboxWriter& operator=(const OutboxWriter&) = delete;

  // New rows are waiting: deliver them now, unless the writer is waiting out a failure.
  void Wake() { thread_.Wake(); }
  // Ends the thread once what waits is delivered (or the database fails),
  // waiting for that at most wait, after which the thread ends with the step
  // under way; true when it ended. Rows not yet delivered stay in the journal.
  bool Stop(std::chrono::milliseconds wait) { return thread_.Stop(wait); }

 private:
  class Delivery;

  WorkerThread thread_;
};

}  // namespace vistrand
