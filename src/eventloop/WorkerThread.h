#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vistrand {

// A thread of its own beside the event loop, for work the loop must not wait
// for (a database look-up, the alarm-row delivery). It either runs the jobs
// posted to it, one at a time in the order posted, or, given a step, runs that
// step again and again, paced by what each step says, and any posted job
// before the next step. Whatever a job or step keeps between runs (its own
// connection) it holds itself and touches on this thread only. A job or step
// catches its own failures; one that does not is written to the main log with
// the worker's name, and the thread goes on.
class WorkerThread {
 public:
  using Job = std::function<void()>;
  // How a worker that works in steps goes on after one.
  struct Pace {
    std::chrono::milliseconds wait{0};  // before the next step
    bool wakeable = true;               // Wake() ends the wait early (not while waiting out a failure)
    bool more = false;                  // stopping: the step has more to do and runs again
  };
  using Step = std::function<Pace()>;

  // name: the worker's in its last-resort line.
  explicit WorkerThread(QString name, Step step = {});
  ~WorkerThread();  // Stop with a wait of 2 s
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void Post(Job job);
  // A step worker waiting (not out a failure) runs its step now.
  void Wake();
  // Ends the thread after the job or step under way (a step worker's steps go
  // on while each has more); the jobs still queued are dropped. Waits for that
  // at most wait: a thread stuck on a hung server is left to end by itself, or
  // with the process, and does nothing more after its step. True when it ended.
  bool Stop(std::chrono::milliseconds wait);

  // Threads whose stop stopped waiting and that are still in their job or step
  // (a call to a server that does not answer). What such a thread touches once
  // its call returns (the log, the site watch) must outlive it, so the program
  // does not tear its process object down while one is left (VistrandProcess::End).
  static int LeftRunning();

 private:
  struct Shared;
  static void Run(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// The one way a reply comes back from a worker's thread: reply(receiver) runs
// later on the event loop's thread, and only if the receiver still lives
// there then; one gone meanwhile drops it. The receiver is destroyed on the
// event loop's thread, where the guard is looked at, so neither can race.
template <typename Receiver, typename Reply>
void ReplyOnEventLoop(std::weak_ptr<Receiver> receiver, Reply reply) {
  // The application object lives as long as the event loop.
  QCoreApplication* const application = QCoreApplication::instance();
  if (!application) return;  // the loop has gone: nobody is left to answer
  QMetaObject::invokeMethod(
      application,
      [receiver = std::move(receiver), reply = std::move(reply)]() mutable {
        if (const std::shared_ptr<Receiver> held = receiver.lock()) reply(*held);
      },
      Qt::QueuedConnection);
}

// What a receiver that no shared_ptr owns (a member of a table) holds so that
// its replies can find it gone: the weak references it gives expire with it.
// Declared last among its members, it expires before the others go.
template <typename Receiver>
class ReplyGuard {
 public:
  explicit ReplyGuard(Receiver* receiver) : self_(receiver, [](Receiver*) {}) {}
  ReplyGuard(const ReplyGuard&) = delete;
  ReplyGuard& operator=(const ReplyGuard&) = delete;

  std::weak_ptr<Receiver> Weak() const { return self_; }

 private:
  std::shared_ptr<Receiver> self_;  // owns nothing: only its weak references count
};

}  // namespace vistrand
