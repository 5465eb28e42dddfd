#include "eventloop/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "foundation/FailureTrap.h"
#include "foundation/Log.h"

namespace vistrand {
namespace {

constexpr std::chrono::seconds kDefaultStopWait{2};
// After a step that threw instead of saying how to go on.
constexpr WorkerThread::Pace kAfterAFailedStep{std::chrono::seconds(1), false, false};

// Process-wide, outside the process object on purpose: the threads it counts outlive it.
std::atomic<int> threadsLeftRunning{0};

}  // namespace

struct WorkerThread::Shared {
  QString name;
  Step step;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  bool woken = false;
  bool stopping = false;
  bool abandoned = false;  // the stop stopped waiting: end after the step under way
  bool ended = false;

  // Off the event loop, the line goes to the main log only (LogError may show a box).
  bool Guarded(const std::function<void()>& work) const {
    const auto failure = CatchFailure(work);
    if (failure)
      LogAlwaysEventFile(QStringLiteral("??? Vistrand, ") + name + QStringLiteral("() ??? ERROR, Line: ") +
                         QString::number(failure->line) + QStringLiteral(", ") + failure->description);
    return !failure;
  }
};

WorkerThread::WorkerThread(QString name, Step step) : shared_(std::make_shared<Shared>()) {
  shared_->name = std::move(name);
  shared_->step = std::move(step);
  thread_ = std::thread(&WorkerThread::Run, shared_);
}

WorkerThread::~WorkerThread() { Stop(kDefaultStopWait); }

void WorkerThread::Post(Job job) {
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->jobs.push_back(std::move(job));
  }
  shared_->changed.notify_all();
}

void WorkerThread::Wake() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->woken = true;
  }
  shared_->changed.notify_all();
}

bool WorkerThread::Stop(std::chrono::milliseconds wait) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->jobs.clear();
  shared_->changed.notify_all();
  const bool ended = shared_->changed.wait_for(lock, wait, [this] { return shared_->ended; });
  if (!ended) {
    shared_->abandoned = true;
    threadsLeftRunning.fetch_add(1);
  }
  lock.unlock();
  // The thread keeps what it needs (the shared part, its job's or step's own state).
  if (ended)
    thread_.join();
  else
    thread_.detach();
  return ended;
}

void WorkerThread::Run(std::shared_ptr<Shared> shared) {
  std::optional<Pace> pace;  // the last step's; none before the first
  for (;;) {
    std::deque<Job> jobs;
    {
      std::unique_lock lock(shared->mutex);
      if (!shared->step) {
        shared->changed.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
        if (shared->stopping) break;
        jobs.push_back(std::move(shared->jobs.front()));
        shared->jobs.pop_front();
      } else {
        if (pace && shared->stopping && (!pace->more || shared->abandoned)) break;
        if (pace && !shared->stopping) {
          const bool wakeable = pace->wakeable;
          shared->changed.wait_for(lock, pace->wait, [&] {
            return shared->stopping || !shared->jobs.empty() || (wakeable && shared->woken);
          });
          shared->woken = false;
          // Stopping while a failure is waited out: no more tries.
          if (shared->stopping && !wakeable) break;
        }
        jobs.swap(shared->jobs);
      }
    }
    for (const Job& job : jobs) shared->Guarded(job);
    if (shared->step) {
      Pace next = kAfterAFailedStep;
      shared->Guarded([&] { next = shared->step(); });
      pace = next;
    }
  }
  const std::lock_guard lock(shared->mutex);
  shared->ended = true;
  if (shared->abandoned) threadsLeftRunning.fetch_sub(1);
  shared->changed.notify_all();
}

int WorkerThread::LeftRunning() { return threadsLeftRunning.load(); }

}  // namespace vistrand
