#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "hostdb/CallLimits.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/RecordSet.h"

namespace vistrand {

class DatabaseConnection;

// A thread of its own with its own connection to the host database, for
// look-ups the event loop must not wait for. Jobs run one at a time, in the
// order posted; a job hands its answer back to the event loop itself (a
// queued call on a QObject there) and catches its own failures. The
// connection is opened before a job when it is not open; a job finds it
// closed when it cannot be opened, and fails as it would. A lost PostgreSQL
// session is opened again by the connection itself.
class DatabaseWorker {
 public:
  using Job = std::function<void(DatabaseConnection&)>;

  explicit DatabaseWorker(QString connectionString, CallLimits limits = CallLimits::Worker());
  ~DatabaseWorker();  // ends the thread after the job under way, waiting for it at most 2 s
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;

  const QString& ConnectionString() const { return connectionString_; }
  void Post(Job job);

 private:
  struct Shared;
  static void Run(std::shared_ptr<Shared> shared);

  QString connectionString_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// Runs a procedure on a connection of one's own (a worker's), the parameters
// named as for DBspCommandOutput; raises the run's database Failure.
RecordSet RunProcedure(DatabaseConnection& connection, const QString& procedure, std::int16_t cmdIndex,
                       const ProcedureParameters& pairs);

}  // namespace vistrand
