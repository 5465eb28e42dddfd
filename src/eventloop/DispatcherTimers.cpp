#include "eventloop/DispatcherTimers.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <algorithm>

namespace vistrand {

void DispatcherTimers::Register(int id, qint64 intervalMs, Qt::TimerType type, QObject* object,
                                qint64 nowMs) {
  // Qt never registers an id twice; should it, the newer start replaces the older.
  if (const auto held = timers_.find(id); held != timers_.end()) {
    Forget(id, held->second);
    timers_.erase(held);
  }
  const qint64 interval = std::max<qint64>(0, intervalMs);
  const Timer& timer = timers_[id] = {interval, type, object, nowMs + interval, false, ++nextSerial_};
  queue_.insert(DueOf(id, timer));
  byObject_[object].push_back(id);
}

void DispatcherTimers::Forget(int id, const Timer& timer) {
  if (!timer.firing) queue_.erase(DueOf(id, timer));
  const auto object = byObject_.find(timer.object);
  if (object == byObject_.end()) return;
  std::erase(object->second, id);
  if (object->second.empty()) byObject_.erase(object);
}

bool DispatcherTimers::Unregister(int id) {
  const auto found = timers_.find(id);
  if (found == timers_.end()) return false;
  Forget(id, found->second);
  timers_.erase(found);
  return true;
}

bool DispatcherTimers::UnregisterAll(QObject* object) {
  const auto found = byObject_.find(object);
  if (found == byObject_.end()) return false;
  const std::vector<int> ids = std::move(found->second);
  byObject_.erase(found);
  for (const int id : ids) {
    const auto timer = timers_.find(id);
    if (!timer->second.firing) queue_.erase(DueOf(id, timer->second));
    timers_.erase(timer);
  }
  return true;
}

QList<QAbstractEventDispatcher::TimerInfo> DispatcherTimers::Of(QObject* object) const {
  QList<QAbstractEventDispatcher::TimerInfo> found;
  if (const auto ids = byObject_.find(object); ids != byObject_.end())
    for (const int id : ids->second) {
      const Timer& t = timers_.at(id);
      found.append({id, int(t.intervalMs), t.type});
    }
  return found;
}

int DispatcherTimers::RemainingMs(int id, qint64 nowMs) const {
  const auto found = timers_.find(id);
  if (found == timers_.end()) return -1;
  return int(std::max<qint64>(0, found->second.dueMs - nowMs));
}

int DispatcherTimers::WaitMs(qint64 nowMs) const {
  if (queue_.empty()) return -1;
  const qint64 left = std::max<qint64>(0, queue_.begin()->dueMs - nowMs);
  return int(std::min<qint64>(left, 24 * 3600 * 1000));
}

int DispatcherTimers::FireDue(qint64 nowMs) {
  // Handlers start and kill timers: pick the due ones first, then look each up again before firing.
  std::vector<Due> due;
  for (auto next = queue_.begin(); next != queue_.end() && next->dueMs <= nowMs; ++next) due.push_back(*next);
  int fired = 0;
  for (const auto& [dueMs, serial, id] : due) {
    // Gone, or its id now another start's (a handler stopped it and started another timer).
    const auto found = timers_.find(id);
    if (found == timers_.end() || found->second.serial != serial || found->second.firing) continue;
    Timer& timer = found->second;
    queue_.erase(DueOf(id, timer));
    // Due again an interval after it was due; one that fell behind by more starts afresh, without a burst.
    timer.dueMs += timer.intervalMs;
    if (timer.dueMs <= nowMs) timer.dueMs = nowMs + timer.intervalMs;
    timer.firing = true;
    QObject* object = timer.object;
    QTimerEvent event(id);
    QCoreApplication::sendEvent(object, &event);
    ++fired;
    // The handler may have stopped it, or stopped it and started another in its id.
    const auto after = timers_.find(id);
    if (after != timers_.end() && after->second.serial == serial && after->second.firing) {
      after->second.firing = false;
      queue_.insert(DueOf(id, after->second));
    }
  }
  return fired;
}

}  // namespace vistrand
