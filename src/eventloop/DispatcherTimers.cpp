#include "eventloop/DispatcherTimers.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <algorithm>

namespace vistrand {

void DispatcherTimers::Register(int id, qint64 intervalMs, Qt::TimerType type, QObject* object,
                                qint64 nowMs) {
  const qint64 interval = std::max<qint64>(0, intervalMs);
  timers_.push_back({id, interval, type, object, nowMs + interval, false, ++nextSerial_});
}

bool DispatcherTimers::Unregister(int id) {
  const auto found =
      std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
  if (found == timers_.end()) return false;
  timers_.erase(found);
  return true;
}

bool DispatcherTimers::UnregisterAll(QObject* object) {
  const auto before = timers_.size();
  std::erase_if(timers_, [object](const Timer& t) { return t.object == object; });
  return timers_.size() != before;
}

QList<QAbstractEventDispatcher::TimerInfo> DispatcherTimers::Of(QObject* object) const {
  QList<QAbstractEventDispatcher::TimerInfo> found;
  for (const Timer& t : timers_)
    if (t.object == object) found.append({t.id, int(t.intervalMs), t.type});
  return found;
}

int DispatcherTimers::RemainingMs(int id, qint64 nowMs) const {
  for (const Timer& t : timers_)
    if (t.id == id) return int(std::max<qint64>(0, t.dueMs - nowMs));
  return -1;
}

int DispatcherTimers::WaitMs(qint64 nowMs) const {
  qint64 wait = -1;
  for (const Timer& t : timers_) {
    if (t.firing) continue;
    const qint64 left = std::max<qint64>(0, t.dueMs - nowMs);
    if (wait < 0 || left < wait) wait = left;
  }
  return int(std::min<qint64>(wait, 24 * 3600 * 1000));
}

DispatcherTimers::Timer* DispatcherTimers::Find(int id) {
  const auto found =
      std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
  return found == timers_.end() ? nullptr : &*found;
}

int DispatcherTimers::FireDue(qint64 nowMs) {
  // Handlers start and kill timers: pick the due ones first, then look each up again before firing.
  struct Due {
    qint64 dueMs;
    std::uint64_t serial;
    int id;
    bool operator<(const Due& other) const {
      return dueMs != other.dueMs ? dueMs < other.dueMs : serial < other.serial;
    }
  };
  std::vector<Due> due;
  for (const Timer& t : timers_)
    if (!t.firing && t.dueMs <= nowMs) due.push_back({t.dueMs, t.serial, t.id});
  std::sort(due.begin(), due.end());
  int fired = 0;
  for (const auto& [dueMs, serial, id] : due) {
    // Gone, or its id now another start's (a handler stopped it and started another timer).
    Timer* timer = Find(id);
    if (!timer || timer->serial != serial || timer->firing) continue;
    // Due again an interval after it was due; one that fell behind by more starts afresh, without a burst.
    timer->dueMs += timer->intervalMs;
    if (timer->dueMs <= nowMs) timer->dueMs = nowMs + timer->intervalMs;
    timer->firing = true;
    QObject* object = timer->object;
    QTimerEvent event(id);
    QCoreApplication::sendEvent(object, &event);
    ++fired;
    if (Timer* after = Find(id)) after->firing = false;
  }
  return fired;
}

}  // namespace vistrand
