#include "eventloop/WorkerThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <future>

#include "foundation/FailureTrap.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using namespace std::chrono_literals;

using WorkerThreadTest = test::ProgramFolderFixture;

// Runs the event loop until done holds, for at most five seconds.
bool LoopUntil(const std::function<bool()>& done) {
  for (int round = 0; round < 500 && !done(); ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done()) QThread::msleep(10);
  }
  return done();
}

struct Receiver {
  std::vector<int> answers;
  QThread* answeredOn = nullptr;
};

// A receiver that no shared_ptr owns.
struct Member {
  std::vector<int>* answers = nullptr;
  ReplyGuard<Member> guard{this};
};

// Replies come back in the order their jobs ran: once this one is here, every earlier one came and went.
void Fence(WorkerThread& worker) {
  auto fence = std::make_shared<bool>(false);
  worker.Post(
      [weak = std::weak_ptr<bool>(fence)] { ReplyOnEventLoop(weak, [](bool& done) { done = true; }); });
  ASSERT_TRUE(LoopUntil([&] { return *fence; }));
}

TEST_F(WorkerThreadTest, JobsRunInOrderOffTheLoopAndTheirRepliesComeBackOnIt) {
  WorkerThread worker(QStringLiteral("TestWorker"));
  auto receiver = std::make_shared<Receiver>();
  std::atomic<bool> offTheLoop = true;
  QThread* const loop = QThread::currentThread();
  for (int n = 1; n <= 5; ++n) {
    worker.Post([&, n, weak = std::weak_ptr<Receiver>(receiver)] {
      if (QThread::currentThread() == loop) offTheLoop = false;
      ReplyOnEventLoop(weak, [n](Receiver& to) {
        to.answers.push_back(n);
        to.answeredOn = QThread::currentThread();
      });
    });
  }
  ASSERT_TRUE(LoopUntil([&] { return receiver->answers.size() == 5; }));
  EXPECT_EQ(receiver->answers, std::vector<int>({1, 2, 3, 4, 5}));
  EXPECT_EQ(receiver->answeredOn, loop);
  EXPECT_TRUE(offTheLoop);
}

// A reply arriving after its receiver has gone is dropped: it must not touch
// the receiver's memory (the sanitizers would see it).
TEST_F(WorkerThreadTest, AReplyWhoseReceiverIsGoneIsDropped) {
  const struct {
    const char* name;
    bool owned;  // by a shared_ptr, or a member guarded by its ReplyGuard
  } cases[] = {{"a receiver owned by a shared_ptr", true}, {"a receiver guarded by its member", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerThread worker(QStringLiteral("TestWorker"));
    std::vector<int> answers;
    std::promise<void> receiverGone;
    std::shared_future<void> gone = receiverGone.get_future().share();
    auto owned = std::make_shared<Receiver>();
    auto member = std::make_unique<Member>();
    member->answers = &answers;
    if (c.owned) {
      worker.Post([gone, weak = std::weak_ptr<Receiver>(owned)] {
        gone.wait();
        ReplyOnEventLoop(weak, [](Receiver& to) { to.answers.push_back(1); });
      });
    } else {
      worker.Post([gone, weak = member->guard.Weak()] {
        gone.wait();
        ReplyOnEventLoop(weak, [](Member& to) { to.answers->push_back(1); });
      });
    }
    owned.reset();
    member.reset();
    receiverGone.set_value();
    Fence(worker);
    EXPECT_TRUE(answers.empty());
  }
}

TEST_F(WorkerThreadTest, AJobThatThrowsIsSaidWithTheWorkersNameAndTheNextOneStillRuns) {
  WorkerThread worker(QStringLiteral("TestWorker"));
  std::atomic<bool> next = false;
  worker.Post([] { Raise(QStringLiteral("the job failed")); });
  worker.Post([] { throw std::runtime_error("not a Failure"); });
  worker.Post([&] { next = true; });
  ASSERT_TRUE(LoopUntil([&] { return next.load(); }));
  ASSERT_TRUE(worker.Stop(2s));
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, TestWorker() ??? ERROR, Line: ")));
  EXPECT_TRUE(MainLogHas(QStringLiteral(", the job failed")));
  EXPECT_TRUE(MainLogHas(QStringLiteral(", not a Failure")));
}

// A stop that gives up on a job stuck on a hung server returns at once; the
// thread ends by itself later with what the job holds, and is counted as left
// running until then (the program must not tear down what it may still touch).
TEST_F(WorkerThreadTest, AStopThatGivesUpLeavesTheStuckJobToEndByItself) {
  const int leftBefore = WorkerThread::LeftRunning();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watched = held;
  std::atomic<bool> laterJobRan = false;
  {
    WorkerThread worker(QStringLiteral("TestWorker"));
    std::promise<void> started;
    worker.Post([&started, released, held = std::move(held)] {
      started.set_value();
      released.wait();
    });
    worker.Post([&] { laterJobRan = true; });
    started.get_future().wait();
    EXPECT_FALSE(worker.Stop(50ms));
  }
  EXPECT_EQ(WorkerThread::LeftRunning(), leftBefore + 1);
  release.set_value();
  ASSERT_TRUE(LoopUntil([&] { return watched.expired(); }));
  EXPECT_FALSE(laterJobRan);
  EXPECT_TRUE(LoopUntil([&] { return WorkerThread::LeftRunning() == leftBefore; }));
}

// A thread that ends within its stop's wait is not left running.
TEST_F(WorkerThreadTest, AStopThatEndsTheThreadLeavesNothingRunning) {
  const int leftBefore = WorkerThread::LeftRunning();
  WorkerThread worker(QStringLiteral("TestWorker"));
  worker.Post([] {});
  ASSERT_TRUE(worker.Stop(2s));
  EXPECT_EQ(WorkerThread::LeftRunning(), leftBefore);
}

// A worker working in steps: paced by what each step says.
class StepWorker {
 public:
  explicit StepWorker(std::function<WorkerThread::Pace(int)> pace)
      : worker_(QStringLiteral("TestSteps"), [this, pace] { return pace(++steps_); }) {}
  int Steps() const { return steps_; }
  WorkerThread& Worker() { return worker_; }

 private:
  std::atomic<int> steps_ = 0;
  WorkerThread worker_;
};

TEST_F(WorkerThreadTest, AStepWaitsAsItSaysWokenOnlyWhenItIsNotWaitingOutAFailure) {
  const struct {
    const char* name;
    bool wakeable;
    int stepsAfterStop;  // an idle worker delivers what waits once more; one waiting out a failure tries no
                         // more
  } cases[] = {{"an idle wait is woken", true, 1}, {"a failure's wait is not", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StepWorker steps([&](int) { return WorkerThread::Pace{1h, c.wakeable, false}; });
    ASSERT_TRUE(LoopUntil([&] { return steps.Steps() == 1; }));
    steps.Worker().Wake();
    if (c.wakeable) {
      EXPECT_TRUE(LoopUntil([&] { return steps.Steps() == 2; }));
    } else {
      QThread::msleep(100);
      EXPECT_EQ(steps.Steps(), 1);
    }
    // Either wait ends with the stop.
    const int before = steps.Steps();
    EXPECT_TRUE(steps.Worker().Stop(2s));
    EXPECT_EQ(steps.Steps(), before + c.stepsAfterStop);
  }
}

TEST_F(WorkerThreadTest, StoppingLetsTheStepsRunWhileTheyHaveMore) {
  std::promise<void> stopAsked;
  std::shared_future<void> asked = stopAsked.get_future().share();
  StepWorker steps([&](int step) {
    if (step == 1) asked.wait();  // the stop comes while the first step is under way
    return WorkerThread::Pace{1h, true, step < 4};
  });
  auto stopped = std::async(std::launch::async, [&] { return steps.Worker().Stop(5s); });
  stopAsked.set_value();
  EXPECT_TRUE(stopped.get());
  EXPECT_EQ(steps.Steps(), 4);
}

}  // namespace
}  // namespace vistrand
