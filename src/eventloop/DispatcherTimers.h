#pragma once

#include <QAbstractEventDispatcher>
#include <QList>
#include <QObject>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace vistrand {

// The timers of one event dispatcher: when each is due, and the timer events
// that fire them. Times are monotonic milliseconds handed in by the caller.
// Ten thousand DVRs keep tens of thousands of timers: each is found by its id
// and the next due by an ordered queue, so no call walks them all.
class DispatcherTimers {
 public:
  void Register(int id, qint64 intervalMs, Qt::TimerType type, QObject* object, qint64 nowMs);
  bool Unregister(int id);
  bool UnregisterAll(QObject* object);
  QList<QAbstractEventDispatcher::TimerInfo> Of(QObject* object) const;
  // Milliseconds until the timer is due (0 when overdue), -1 for no such timer.
  int RemainingMs(int id, qint64 nowMs) const;
  // Milliseconds a wait may last before the next timer is due, -1 when no timer is set.
  int WaitMs(qint64 nowMs) const;
  // Sends a timer event to every timer due at nowMs, each due again an interval later;
  // the number fired. A timer whose handler runs a nested event loop is not fired again inside it.
  int FireDue(qint64 nowMs);

 private:
  struct Timer {
    qint64 intervalMs = 0;
    Qt::TimerType type = Qt::CoarseTimer;
    QObject* object = nullptr;
    qint64 dueMs = 0;
    bool firing = false;
    // Which start of the timer this is: Qt hands a stopped timer's id to the next timer started,
    // so the id alone cannot tell a timer due in this pass from one started by a handler since.
    std::uint64_t serial = 0;
  };
  // A timer's place in the queue: due first, then started first.
  struct Due {
    qint64 dueMs;
    std::uint64_t serial;
    int id;
    bool operator<(const Due& other) const {
      return dueMs != other.dueMs ? dueMs < other.dueMs : serial < other.serial;
    }
  };
  static Due DueOf(int id, const Timer& timer) { return {timer.dueMs, timer.serial, id}; }
  void Forget(int id, const Timer& timer);

  std::unordered_map<int, Timer> timers_;
  // The timers not firing now, in the order they are due.
  std::set<Due> queue_;
  // Each object's timer ids in the order they were started.
  std::unordered_map<QObject*, std::vector<int>> byObject_;
  std::uint64_t nextSerial_ = 0;
};

}  // namespace vistrand
