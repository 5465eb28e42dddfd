/*
 * Runs a Qt event loop on one epoll set, one eventfd for wake-ups from other threads and a
 * DispatcherTimers for the timers. Registering a notifier updates the kernel's set through Update;
 * each processEvents pass then sends posted events, waits if it may, collects what is ready,
 * activates sockets and last fires due timers. Handlers can change the registrations during a
 * pass, so Activate looks each notifier up again just before sending to it.
 */
#include "eventloop/EpollEventDispatcher.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>

namespace vistrand {
namespace {

// Ready descriptors beyond this number are not lost: the set is level-triggered, so a later
// epoll_wait reports them.
constexpr int kMaxEvents = 256;

// The one clock behind registering, waiting and firing; DispatcherTimers only compares the times
// it is handed, so mixing in another clock would shift every due time.
qint64 NowMs() { return QDeadlineTimer::current(Qt::PreciseTimer).deadline(); }

std::uint32_t EventsFor(QSocketNotifier::Type type) {
  switch (type) {
    case QSocketNotifier::Read:
      return EPOLLIN;
    case QSocketNotifier::Write:
      return EPOLLOUT;
    case QSocketNotifier::Exception:
      return EPOLLPRI;
  }
  return 0;
}

}  // namespace

EpollEventDispatcher::EpollEventDispatcher(PlatformEvents platformEvents, QObject* parent)
    : QAbstractEventDispatcher(parent), platformEvents_(platformEvents) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  // Non-blocking, so that reading an already drained counter returns at once instead of stalling
  // the loop.
  wakeDescriptor_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ < 0 || wakeDescriptor_ < 0)
    qFatal("EpollEventDispatcher: no epoll or eventfd descriptor: %s", strerror(errno));
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = wakeDescriptor_;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeDescriptor_, &event);
}

EpollEventDispatcher::~EpollEventDispatcher() {
  ::close(wakeDescriptor_);
  ::close(epoll_);
}

// A descriptor has one slot for each type: a second read notifier on the same descriptor replaces
// the first.
void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
  const int descriptor = int(notifier->socket());
  Watched& watched = watched_[descriptor];
  watched.notifiers[notifier->type()] = notifier;
  Update(descriptor, watched);
}

// The pointer is compared as well as the slot, so a notifier that was replaced cannot switch off
// its successor.
void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
  const int descriptor = int(notifier->socket());
  const auto found = watched_.find(descriptor);
  if (found == watched_.end() || found->second.notifiers[notifier->type()] != notifier) return;
  found->second.notifiers[notifier->type()] = nullptr;
  Update(descriptor, found->second);
}

// Rebuilds the event mask from the three slots: read and write notifiers together give EPOLLIN |
// EPOLLOUT in a single registration. With no notifier left the entry is erased, so the caller's
// watched reference is dangling afterwards and must not be used.
void EpollEventDispatcher::Update(int descriptor, Watched& watched) {
  std::uint32_t events = 0;
  for (int type = 0; type < 3; ++type)
    if (watched.notifiers[type]) events |= EventsFor(QSocketNotifier::Type(type));
  if (watched.alwaysReady) {
    if (events == 0) {
      std::erase(alwaysReady_, descriptor);
      watched_.erase(descriptor);
    }
    return;
  }
  epoll_event event{};
  event.events = events;
  event.data.fd = descriptor;
  if (events == 0) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, descriptor, &event);
    watched_.erase(descriptor);
    return;
  }
  // Modify first, as a switched notifier often finds its descriptor registered. ENOENT means the
  // kernel does not hold it, either because it is new or because it was closed and its number
  // reused, so it is added.
  if (epoll_ctl(epoll_, EPOLL_CTL_MOD, descriptor, &event) == 0) return;
  if (errno == ENOENT && epoll_ctl(epoll_, EPOLL_CTL_ADD, descriptor, &event) == 0) return;
  if (errno == EPERM) {
    // poll() reports such a descriptor ready at once, every time: so does this dispatcher.
    watched.alwaysReady = true;
    alwaysReady_.push_back(descriptor);
  }
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                         QObject* object) {
  timers_.Register(timerId, interval, timerType, object, NowMs());
}

bool EpollEventDispatcher::unregisterTimer(int timerId) { return timers_.Unregister(timerId); }

bool EpollEventDispatcher::unregisterTimers(QObject* object) { return timers_.UnregisterAll(object); }

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject* object) const {
  return timers_.Of(object);
}

int EpollEventDispatcher::remainingTime(int timerId) { return timers_.RemainingMs(timerId, NowMs()); }

// Callable from any thread. The 0-to-1 step of wakeUps_ lets one caller write; later callers rely
// on that write until the loop has drained it.
void EpollEventDispatcher::wakeUp() {
  // The loop's own thread is not waiting: the pass under way, or the next, sends the post before a wait.
  if (pthread_equal(loopThread_.load(std::memory_order_relaxed), pthread_self())) {
    postedByLoop_ = true;
    return;
  }
  // Many posts between two passes need one write.
  if (!wakeUps_.testAndSetAcquire(0, 1)) return;
  const std::uint64_t one = 1;
  while (::write(wakeDescriptor_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void EpollEventDispatcher::interrupt() {
  interrupted_.storeRelaxed(1);
  wakeUp();
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
  interrupted_.storeRelaxed(0);
  loopThread_.store(pthread_self(), std::memory_order_relaxed);
  emit awake();
  postedByLoop_ = false;  // what was posted so far is sent now; a post from here on is seen below
  QCoreApplication::sendPostedEvents();
  // With a GUI application the platform's events (exposure, activation, geometry) queue up
  // beside the posted ones, and each queued one wakes this dispatcher as a post does.
  const bool gui = platformEvents_ && QCoreApplication::instance() &&
                   QThread::currentThread() == QCoreApplication::instance()->thread();
  bool windowSystemEvents = gui && platformEvents_(flags);

  const bool waitForEvents = flags.testFlag(QEventLoop::WaitForMoreEvents);
  // A descriptor that is always ready rules out waiting, or its notifiers would starve until
  // something else woke the loop.
  const bool canWait = waitForEvents && !interrupted_.loadRelaxed() && alwaysReady_.empty();
  if (canWait) emit aboutToBlock();
  if (interrupted_.loadRelaxed()) return false;

  // WaitMs gives -1 with no timer set, which epoll_wait takes as no limit; a timer due in 40 ms
  // gives 40. A post made by this thread since the last sending forces 0, because nothing was
  // written to the eventfd for it.
  const int timeout = canWait && !postedByLoop_ ? timers_.WaitMs(NowMs()) : 0;
  epoll_event events[kMaxEvents];
  int ready = epoll_wait(epoll_, events, kMaxEvents, timeout);
  if (ready < 0) ready = 0;  // EINTR: a pass with nothing ready
  if (canWait) emit awake();

  readyEvents_.clear();
  for (int i = 0; i < ready; ++i) {
    if (events[i].data.fd == wakeDescriptor_) {
      std::uint64_t count = 0;
      // Drain first, then reset wakeUps_. In the other order a write landing between the two would
      // be drained while the flag stayed 1, and later wake-ups would write nothing.
      while (::read(wakeDescriptor_, &count, sizeof count) < 0 && errno == EINTR) {
      }
      wakeUps_.storeRelease(0);
      continue;
    }
    // Descriptor in the high half, event bits in the low: descriptor 7 with EPOLLIN (1) becomes
    // 0x700000001.
    readyEvents_.push_back(std::uint64_t(std::uint32_t(events[i].data.fd)) << 32 | events[i].events);
  }
  int activated = 0;
  if (!flags.testFlag(QEventLoop::ExcludeSocketNotifiers)) activated += ActivateSockets();
  // The clock is read afresh, since the wait and the socket handlers took time.
  if (!flags.testFlag(QEventLoop::X11ExcludeTimers)) activated += timers_.FireDue(NowMs());
  // The call stands left of ||, so it runs even when the first one already sent events.
  if (gui) windowSystemEvents = platformEvents_(flags) || windowSystemEvents;
  return activated > 0 || windowSystemEvents;
}

int EpollEventDispatcher::ActivateSockets() {
  int activated = 0;
  for (const std::uint64_t entry : readyEvents_) {
    const int descriptor = int(entry >> 32);
    const std::uint32_t events = std::uint32_t(entry);
    // A hang-up or error wakes whichever notifier waits, as poll() reports it to each.
    const bool failed = events & (EPOLLHUP | EPOLLERR);
    if (events & (EPOLLIN | EPOLLRDHUP) || failed) {
      Activate(descriptor, QSocketNotifier::Read);
      ++activated;
    }
    if (events & EPOLLOUT || failed) {
      Activate(descriptor, QSocketNotifier::Write);
      ++activated;
    }
    if (events & EPOLLPRI) {
      Activate(descriptor, QSocketNotifier::Exception);
      ++activated;
    }
  }
  // Iterates over a copy, because a handler that switches a notifier off can erase from
  // alwaysReady_.
  const std::vector<int> always = alwaysReady_;
  for (const int descriptor : always) {
    Activate(descriptor, QSocketNotifier::Read);
    Activate(descriptor, QSocketNotifier::Write);
    ++activated;
  }
  return activated;
}

void EpollEventDispatcher::Activate(int descriptor, QSocketNotifier::Type type) {
  // An earlier activation of this pass may have switched the notifier off or deleted it.
  const auto found = watched_.find(descriptor);
  if (found == watched_.end()) return;
  QSocketNotifier* notifier = found->second.notifiers[type];
  if (!notifier) return;
  QEvent event(QEvent::SockAct);
  QCoreApplication::sendEvent(notifier, &event);
}

}  // namespace vistrand
