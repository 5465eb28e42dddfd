#include "eventloop/SharedTimer.h"

#include "eventloop/SharedTick.h"

namespace vistrand {

void SharedTimer::start() {
  resting_ = false;
  JoinTick();
  started_ = tick_ != nullptr;  // without an application or process object there is no tick
}

void SharedTimer::stop() {
  started_ = false;
  resting_ = false;
  LeaveTick();
}

void SharedTimer::Rest() {
  if (!started_ || resting_) return;
  resting_ = true;
  LeaveTick();
}

void SharedTimer::Wake() {
  if (!started_ || !resting_) return;
  resting_ = false;
  JoinTick();
  started_ = tick_ != nullptr;
}

void SharedTimer::setInterval(int intervalMs) {
  if (intervalMs == intervalMs_) return;
  const bool active = isActive();
  stop();
  intervalMs_ = intervalMs;
  if (active) start();
}

void SharedTimer::JoinTick() {
  if (tick_) return;
  tick_ = SharedTick::For(intervalMs_);
  if (tick_) tick_->Join(*this);
}

void SharedTimer::LeaveTick() {
  if (!tick_) return;
  SharedTick* tick = tick_.data();
  tick_ = nullptr;
  tick->Leave(*this);
}

}  // namespace vistrand
