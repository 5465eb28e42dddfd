#include "eventloop/EpollEventDispatcher.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

namespace vistrand::test {
namespace {

// Runs body on a thread whose event loop is the epoll dispatcher, and waits for it.
void OnEpollThread(const std::function<void()>& body) {
  QThread thread;
  thread.setEventDispatcher(new EpollEventDispatcher);
  QObject context;
  context.moveToThread(&thread);
  thread.start();
  QMetaObject::invokeMethod(&context, body, Qt::BlockingQueuedConnection);
  thread.quit();
  ASSERT_TRUE(thread.wait(10000));
}

// Runs a loop on the current thread until done() holds or timeoutMs pass.
bool LoopUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(1);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// Started out of the order they are due, and all overdue by the first pass, however late the
// thread gets to it: that pass fires them in the order they are due, the repeating one once
// although it is behind by more than two intervals, and the next pass fires it again.
TEST(EpollEventDispatcherTest, TimersFireInTheOrderTheyAreDue) {
  OnEpollThread([] {
    QStringList fired;
    QTimer late, soon, zero, repeating;
    for (QTimer* single : {&late, &soon, &zero}) single->setSingleShot(true);
    // Precise, as QTimer::singleShot makes timers this short: a coarse one may be moved by its slack.
    for (QTimer* timer : {&late, &soon, &zero, &repeating}) timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(&late, &QTimer::timeout, [&] { fired << "30"; });
    QObject::connect(&soon, &QTimer::timeout, [&] { fired << "10"; });
    QObject::connect(&zero, &QTimer::timeout, [&] { fired << "0"; });
    QObject::connect(&repeating, &QTimer::timeout, [&] {
      fired << "every 12";
      if (fired.count("every 12") == 2) repeating.stop();  // before a later pass can fire it once more
    });
    // The order they are due holds only if the four starts come close together: a thread held
    // up between two of them (a loaded machine) starts them again.
    bool startedTogether = false;
    for (int attempt = 0; attempt < 100 && !startedTogether; ++attempt) {
      QElapsedTimer starts;
      starts.start();
      late.start(30);
      soon.start(10);
      zero.start(0);
      repeating.start(12);
      startedTogether = starts.elapsed() < 5;
      if (!startedTogether)
        for (QTimer* timer : {&late, &soon, &zero, &repeating}) timer->stop();
    }
    ASSERT_TRUE(startedTogether) << "the thread never started four timers within 5 ms";
    QThread::msleep(40);
    EXPECT_TRUE(LoopUntil([&] { return !repeating.isActive(); }));
    EXPECT_EQ(fired.join(u", "), QStringLiteral("0, 10, every 12, 30, every 12"));
  });
}

TEST(EpollEventDispatcherTest, ATimerStoppedByAnotherTimersHandlerDoesNotFire) {
  OnEpollThread([] {
    QTimer victim;
    victim.setSingleShot(true);
    bool victimFired = false;
    QObject::connect(&victim, &QTimer::timeout, [&] { victimFired = true; });
    QTimer killer;
    killer.setSingleShot(true);
    QObject::connect(&killer, &QTimer::timeout, [&] { victim.stop(); });
    killer.start(5);
    victim.start(6);
    QThread::msleep(20);  // both are overdue at the next pass; the killer is due first
    bool later = false;
    QTimer::singleShot(30, [&] { later = true; });
    EXPECT_TRUE(LoopUntil([&] { return later; }));
    EXPECT_FALSE(victimFired);
  });
}

TEST(EpollEventDispatcherTest, ATimerStartedInTheIdOfAStoppedDueOneWaitsItsWholeInterval) {
  OnEpollThread([] {
    QTimer victim;
    victim.setSingleShot(true);
    QTimer longWait;  // a close time-out, say
    longWait.setSingleShot(true);
    bool longWaitFired = false;
    QObject::connect(&longWait, &QTimer::timeout, [&] { longWaitFired = true; });
    int victimId = -1;
    int longWaitId = -1;
    QTimer killer;
    killer.setSingleShot(true);
    QObject::connect(&killer, &QTimer::timeout, [&] {
      victim.stop();  // its id is free again, and the next timer started takes it
      longWait.start(30000);
      longWaitId = longWait.timerId();
    });
    killer.start(5);
    victim.start(6);
    victimId = victim.timerId();
    QThread::msleep(20);  // both are overdue at the next pass; the killer is due first
    bool later = false;
    QTimer::singleShot(30, [&] { later = true; });
    EXPECT_TRUE(LoopUntil([&] { return later; }));
    EXPECT_EQ(longWaitId, victimId) << "the case needs the id taken again";
    EXPECT_FALSE(longWaitFired);
    EXPECT_TRUE(longWait.isActive());
  });
}

TEST(EpollEventDispatcherTest, ATimerWhoseHandlerRunsANestedLoopDoesNotFireInsideIt) {
  OnEpollThread([] {
    QTimer repeating;
    int entered = 0;
    int nestedEntries = 0;
    bool inside = false;
    QObject::connect(&repeating, &QTimer::timeout, [&] {
      ++entered;
      if (inside) ++nestedEntries;
      if (entered > 1) return;
      inside = true;
      bool other = false;
      QTimer::singleShot(40, [&] { other = true; });
      LoopUntil([&] { return other; });
      inside = false;
    });
    repeating.start(5);
    EXPECT_TRUE(LoopUntil([&] { return entered >= 2; }));
    EXPECT_EQ(nestedEntries, 0);
  });
}

TEST(EpollEventDispatcherTest, ReportsItsTimers) {
  OnEpollThread([] {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(1000);
    auto* dispatcher = QThread::currentThread()->eventDispatcher();
    const auto timers = dispatcher->registeredTimers(&timer);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers.first().interval, 1000);
    EXPECT_EQ(timers.first().timerType, Qt::PreciseTimer);
    EXPECT_GT(timer.remainingTime(), 900);
    EXPECT_LE(timer.remainingTime(), 1000);
    timer.stop();
    EXPECT_TRUE(dispatcher->registeredTimers(&timer).isEmpty());
  });
}

// A connected pair of local stream sockets.
struct SocketPair {
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends); }
  ~SocketPair() {
    for (int end : ends)
      if (end >= 0) ::close(end);
  }
  int ends[2] = {-1, -1};
};

TEST(EpollEventDispatcherTest, SocketNotifiersFollowTheirDescriptorAndTheirSwitch) {
  OnEpollThread([] {
    SocketPair pair;
    QSocketNotifier readable(pair.ends[0], QSocketNotifier::Read);
    QSocketNotifier writable(pair.ends[0], QSocketNotifier::Write);
    int reads = 0;
    int writes = 0;
    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
      ++reads;
      char byte;
      while (::read(pair.ends[0], &byte, 1) > 0) {
      }
    });
    QObject::connect(&writable, &QSocketNotifier::activated, [&] {
      ++writes;
      writable.setEnabled(false);  // as a socket does once its output is gone
    });
    EXPECT_TRUE(LoopUntil([&] { return writes == 1; }));
    EXPECT_EQ(reads, 0);
    ASSERT_EQ(::write(pair.ends[1], "x", 1), 1);
    EXPECT_TRUE(LoopUntil([&] { return reads == 1; }));
    readable.setEnabled(false);
    ASSERT_EQ(::write(pair.ends[1], "y", 1), 1);
    bool later = false;
    QTimer::singleShot(30, [&] { later = true; });
    LoopUntil([&] { return later; });
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 1);
    readable.setEnabled(true);
    EXPECT_TRUE(LoopUntil([&] { return reads == 2; }));
    // The peer's close wakes the reader.
    ::close(pair.ends[1]);
    pair.ends[1] = -1;
    EXPECT_TRUE(LoopUntil([&] { return reads >= 3; }));
  });
}

TEST(EpollEventDispatcherTest, ARegularFileIsAlwaysReadyAsPollReportsIt) {
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  OnEpollThread([&] {
    QSocketNotifier readable(file.handle(), QSocketNotifier::Read);
    int reads = 0;
    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
      if (++reads == 3) readable.setEnabled(false);
    });
    EXPECT_TRUE(LoopUntil([&] { return reads == 3; }));
  });
}

TEST(EpollEventDispatcherTest, PostsFromAnotherThreadWakeTheLoop) {
  QThread thread;
  thread.setEventDispatcher(new EpollEventDispatcher);
  QObject receiver;
  receiver.moveToThread(&thread);
  thread.start();
  std::atomic<int> handled = 0;
  for (int i = 0; i < 100; ++i)
    QMetaObject::invokeMethod(
        &receiver, [&] { ++handled; }, Qt::QueuedConnection);
  QMetaObject::invokeMethod(
      &receiver, [] {}, Qt::BlockingQueuedConnection);
  EXPECT_EQ(handled.load(), 100);
  thread.quit();  // interrupts the waiting loop
  EXPECT_TRUE(thread.wait(5000));
}

// Write system calls this thread has made (its /proc io counters).
qint64 WritesOfThisThread() {
  QFile io(QStringLiteral("/proc/thread-self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith("syscw:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}

// A post the loop's thread makes, in a posted event or just before the loop waits, is sent
// without a wait, however far off the next timer is, and costs no write. The passes run on the
// thread itself, not inside a posted event (Qt sends what is posted inside one only after it).
TEST(EpollEventDispatcherTest, PostsFromTheLoopsOwnThreadAreSentBeforeItWaitsWithoutAWrite) {
  std::unique_ptr<QThread> thread(QThread::create([] {
    auto* dispatcher = QThread::currentThread()->eventDispatcher();
    QObject receiver;
    QTimer far;  // a wait for it would last a minute
    far.start(60000);
    bool stuck = false;
    QTimer watchdog;  // fires only if a pass waited with a post unsent
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { stuck = true; });
    watchdog.start(20000);
    int handled = 0;
    std::function<void()> post = [&] {
      QMetaObject::invokeMethod(
          &receiver,
          [&] {
            // The odd ones post the next from within a posted event; the even ones end the round's passes.
            if (++handled % 2 == 1)
              post();
            else
              dispatcher->interrupt();
          },
          Qt::QueuedConnection);
    };
    bool postBeforeWait = false;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
      if (std::exchange(postBeforeWait, false)) post();
    });
    dispatcher->processEvents(QEventLoop::AllEvents);  // the dispatcher knows its thread from its first pass
    const qint64 writesBefore = WritesOfThisThread();
    ASSERT_GE(writesBefore, 0);
    for (int round = 1; round <= 50; ++round) {
      if (round % 2 == 0)
        postBeforeWait = true;
      else
        post();
      while (handled < 2 * round && !stuck) dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_FALSE(stuck);
    EXPECT_EQ(handled, 100);
    EXPECT_EQ(WritesOfThisThread(), writesBefore);
  }));
  thread->setEventDispatcher(new EpollEventDispatcher);
  thread->start();
  EXPECT_TRUE(thread->wait(60000));
}

TEST(EpollEventDispatcherTest, CarriesATcpRoundTrip) {
  OnEpollThread([] {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
      QTcpSocket* accepted = server.nextPendingConnection();
      QObject::connect(accepted, &QTcpSocket::readyRead,
                       [accepted] { accepted->write(accepted->readAll()); });
    });
    QTcpSocket client;
    QByteArray echoed;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { echoed += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    client.write(QByteArray(200000, 'e'));
    EXPECT_TRUE(LoopUntil([&] { return echoed.size() == 200000; }));
  });
}

}  // namespace
}  // namespace vistrand::test
