#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "eventloop/WorkerThread.h"
#include "hostdb/CallLimits.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/RecordSet.h"

namespace vistrand {

class DatabaseConnection;

// A worker thread with its own connection to the host database, for look-ups
// the event loop must not wait for. Jobs run one at a time, in the order
// posted; a job catches its own failures, and its answer comes back through
// Ask, on the event loop, to a receiver that still lives. The connection is
// opened before a job when it is not open; a job finds it closed when it
// cannot be opened, and fails as it would. A lost PostgreSQL session is
// opened again by the connection itself.
class DatabaseWorker {
 public:
  using Job = std::function<void(DatabaseConnection&)>;

  explicit DatabaseWorker(QString connectionString, CallLimits limits = CallLimits::Worker());
  ~DatabaseWorker();  // ends the thread after the job under way, waiting for it at most 2 s
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;

  const QString& ConnectionString() const { return connectionString_; }
  void Post(Job job);
  // Runs work(connection) on the worker's thread, then reply(receiver, what
  // work returned) on the event loop, unless the receiver is gone by then.
  template <typename Receiver, typename Work, typename Reply>
  void Ask(std::weak_ptr<Receiver> receiver, Work work, Reply reply) {
    Post([receiver = std::move(receiver), work = std::move(work),
          reply = std::move(reply)](DatabaseConnection& connection) {
      ReplyOnEventLoop(receiver, [answer = work(connection), reply](Receiver& to) { reply(to, answer); });
    });
  }

 private:
  struct Connection;

  QString connectionString_;
  std::shared_ptr<Connection> connection_;  // the jobs' (they hold it while they run)
  WorkerThread thread_;                     // last: stopped before the rest goes
};

// Runs a procedure on a connection of one's own (a worker's), the parameters
// named as for DBspCommandOutput; raises the run's database Failure.
RecordSet RunProcedure(DatabaseConnection& connection, const QString& procedure, std::int16_t cmdIndex,
                       const ProcedureParameters& pairs);

}  // namespace vistrand
