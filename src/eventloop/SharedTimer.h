#pragma once

#include <QPointer>
#include <cstddef>
#include <functional>

#include "eventloop/SharedTick.h"

namespace vistrand {

// A periodic timer that shares one process-wide tick with every other
// SharedTimer of its interval. A thousand DVRs each with a few one-second
// timers would otherwise keep thousands of timers that the event loop keeps
// in order at every wake-up, and that cost grows faster than the DVRs; one
// tick per interval wakes the process once and serves them all, in the order
// they were started. The first timeout after start() comes at the tick's next
// beat, so within one interval, not exactly one interval later: for periodic
// work whose phase does not matter (queues, housekeeping). Single-shot and
// precise waits stay QTimers.
class SharedTimer {
 public:
  explicit SharedTimer(int intervalMs = 1000) : intervalMs_(intervalMs) {}
  ~SharedTimer() { stop(); }
  SharedTimer(const SharedTimer&) = delete;
  SharedTimer& operator=(const SharedTimer&) = delete;

  void callOnTimeout(std::function<void()> handler) { handler_ = std::move(handler); }
  // Joins the tick of its interval (no change when it is on it already); wakes a resting timer.
  void start();
  void stop();
  // Started and on its tick, or resting; false once its tick is gone (the process object's teardown).
  bool isActive() const { return started_ && (resting_ || tick_); }
  int interval() const { return intervalMs_; }
  // Takes effect at once, also while started.
  void setInterval(int intervalMs);

  // Started, but off its tick until Wake (or start): for an owner with nothing to do now (an
  // empty queue, no clients), so that ten thousand idle ones cost no call at every beat. It
  // stays active; woken, its next timeout comes at the tick's next beat, as after start().
  void Rest();
  void Wake();
  bool resting() const { return resting_; }

  // Called by the tick; calls the handler (a copy: the handler may destroy this timer).
  void Timeout() const {
    if (!handler_) return;
    const auto handler = handler_;
    handler();
  }

 private:
  friend class SharedTick;
  void JoinTick();
  void LeaveTick();

  int intervalMs_;
  bool started_ = false;
  bool resting_ = false;
  std::function<void()> handler_;
  QPointer<SharedTick> tick_;
  std::size_t place_ = 0;  // where its tick keeps it
};

}  // namespace vistrand
