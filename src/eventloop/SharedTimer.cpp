#include "eventloop/SharedTimer.h"

#include "eventloop/SharedTick.h"

namespace vistrand {

void SharedTimer::start() {
  if (tick_) return;
  tick_ = SharedTick::For(intervalMs_);
  if (tick_) tick_->Join(*this);
}

void SharedTimer::stop() {
  if (!tick_) return;
  SharedTick* tick = tick_.data();
  tick_ = nullptr;
  tick->Leave(*this);
}

void SharedTimer::setInterval(int intervalMs) {
  if (intervalMs == intervalMs_) return;
  const bool active = isActive();
  stop();
  intervalMs_ = intervalMs;
  if (active) start();
}

}  // namespace vistrand
