#include "hostdb/DatabaseWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "foundation/FailureTrap.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/DatabaseConnection.h"

namespace vistrand {

struct DatabaseWorker::Shared {
  QString connectionString;
  CallLimits limits;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  bool stopping = false;
  bool ended = false;
};

DatabaseWorker::DatabaseWorker(QString connectionString, CallLimits limits)
    : connectionString_(std::move(connectionString)), shared_(std::make_shared<Shared>()) {
  shared_->connectionString = connectionString_;
  shared_->limits = limits;
  thread_ = std::thread(&DatabaseWorker::Run, shared_);
}

DatabaseWorker::~DatabaseWorker() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->jobs.clear();
  shared_->changed.notify_all();
  const bool ended =
      shared_->changed.wait_for(lock, std::chrono::seconds(2), [this] { return shared_->ended; });
  lock.unlock();
  // A job stuck on a hung server must not hold up the process: the thread ends by itself, or with it.
  if (ended)
    thread_.join();
  else
    thread_.detach();
}

void DatabaseWorker::Post(Job job) {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
  }
  shared_->changed.notify_all();
}

void DatabaseWorker::Run(std::shared_ptr<Shared> shared) {
  DatabaseConnection connection;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(shared->mutex);
      shared->changed.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
      if (shared->stopping) break;
      job = std::move(shared->jobs.front());
      shared->jobs.pop_front();
    }
    try {
      if (!connection.IsOpen()) connection.OpenOrFail(shared->connectionString, shared->limits);
    } catch (const Failure&) {
      // The job finds the connection closed and takes its own failure path.
    }
    // A job catches its own failures; one that does not must not end the thread. Off the
    // event loop, the line goes to the main log only (LogError may show a box).
    try {
      job(connection);
    } catch (...) {
      const CaughtFailure failure = DescribeCurrentFailure();
      LogAlwaysEventFile(QStringLiteral("??? Vistrand, DatabaseWorker() ??? ERROR, Line: ") +
                         QString::number(failure.line) + QStringLiteral(", ") + failure.description);
    }
  }
  const std::lock_guard lock(shared->mutex);
  shared->ended = true;
  shared->changed.notify_all();
}

RecordSet RunProcedure(DatabaseConnection& connection, const QString& procedure, std::int16_t cmdIndex,
                       const ProcedureParameters& pairs) {
  const QStringList declared = connection.ParameterNames(procedure);
  return connection.Execute(procedure, BindProcedureParameters(declared, cmdIndex, pairs)).records;
}

}  // namespace vistrand
