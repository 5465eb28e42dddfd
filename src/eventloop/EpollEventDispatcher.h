#pragma once

#include <pthread.h>

#include <QAbstractEventDispatcher>
#include <QAtomicInt>
#include <QSocketNotifier>
#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "eventloop/DispatcherTimers.h"

namespace vistrand {

// An event dispatcher on Linux epoll. GLib's dispatcher and Qt's own hand
// every descriptor to poll() at every wake-up, so each pass costs in
// proportion to the connections held, and GLib wakes itself through an
// eventfd each time a socket notifier is switched on or off. Here the kernel
// keeps the watched set: a wake-up costs in proportion to what is ready, and
// switching a notifier is one epoll_ctl. Timers, posted events, wakeUp from
// other threads and interrupt behave as in Qt's own dispatchers. A post from
// the loop's own thread (every DVR text goes through one) writes nothing to
// the wake descriptor: the loop is running, and it sends what was posted
// before it next waits.
class EpollEventDispatcher : public QAbstractEventDispatcher {
  Q_OBJECT

 public:
  // Sends the platform's queued events (exposure, activation, geometry) of a GUI
  // application; true when it sent any. The GUI layer gives it, the core links no GUI.
  using PlatformEvents = bool (*)(QEventLoop::ProcessEventsFlags flags);

  explicit EpollEventDispatcher(PlatformEvents platformEvents = nullptr, QObject* parent = nullptr);
  ~EpollEventDispatcher() override;

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
  void registerSocketNotifier(QSocketNotifier* notifier) override;
  void unregisterSocketNotifier(QSocketNotifier* notifier) override;
  void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) override;
  bool unregisterTimer(int timerId) override;
  bool unregisterTimers(QObject* object) override;
  QList<TimerInfo> registeredTimers(QObject* object) const override;
  int remainingTime(int timerId) override;
  void wakeUp() override;
  void interrupt() override;

 private:
  // The notifiers of one descriptor, by type (read, write, exception).
  struct Watched {
    QSocketNotifier* notifiers[3] = {nullptr, nullptr, nullptr};
    bool alwaysReady = false;  // a descriptor epoll cannot watch (a regular file): ready at every pass
  };
  void Update(int descriptor, Watched& watched);
  int ActivateSockets();
  void Activate(int descriptor, QSocketNotifier::Type type);

  PlatformEvents platformEvents_ = nullptr;
  std::unordered_map<int, Watched> watched_;
  std::vector<int> alwaysReady_;
  DispatcherTimers timers_;
  int epoll_ = -1;
  int wakeDescriptor_ = -1;
  QAtomicInt wakeUps_;
  QAtomicInt interrupted_;
  // The thread that runs this dispatcher's passes (0 before the first), and a post it made
  // itself since the last sendPostedEvents: that needs no write, only a pass that does not wait.
  std::atomic<pthread_t> loopThread_{0};
  bool postedByLoop_ = false;
  std::vector<std::uint64_t> readyEvents_;  // what one epoll_wait returned, descriptor and events
};

}  // namespace vistrand
