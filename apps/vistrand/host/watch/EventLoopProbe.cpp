#include "host/watch/EventLoopProbe.h"

#include <algorithm>

#include "foundation/Clock.h"
#include "watch/SiteWatch.h"

namespace vistrand::host {

EventLoopProbe::EventLoopProbe(QObject* parent) : QObject(parent) {
  // A coarse timer may fire 5 % late by design; that slack is not lag.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &EventLoopProbe::onTick);
}

void EventLoopProbe::start() {
  dueMs_ = MonotonicMilliseconds() + kIntervalMs;
  timer_.start();
}

void EventLoopProbe::onTick() {
  const std::int64_t now = MonotonicMilliseconds();
  Watch().eventLoopLag.Observe(static_cast<double>(std::max<std::int64_t>(0, now - dueMs_)) / 1000.0);
  // As Qt schedules a repeating timer: one interval after the last due time,
  // or one interval from now after a stall, so that a stall is counted once.
  dueMs_ += kIntervalMs;
  if (dueMs_ <= now) dueMs_ = now + kIntervalMs;
  emit ticked();
}

}  // namespace vistrand::host
