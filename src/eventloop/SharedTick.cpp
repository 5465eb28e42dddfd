#include "eventloop/SharedTick.h"

#include <QCoreApplication>
#include <algorithm>

#include "eventloop/SharedTimer.h"
#include "eventloop/TickRegistry.h"

namespace vistrand {

SharedTick::SharedTick(int intervalMs, QObject* parent) : QObject(parent) {
  timer_.setInterval(intervalMs);
  // Whole seconds where the interval allows: the process's other coarse timers wake with it.
  timer_.setTimerType(intervalMs % 1000 == 0 ? Qt::VeryCoarseTimer : Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, &SharedTick::Beat);
}

SharedTick::~SharedTick() = default;

SharedTick* SharedTick::For(int intervalMs) {
  TickRegistry* ticks = QCoreApplication::instance() ? ProcessTicks() : nullptr;
  return ticks ? &ticks->For<SharedTick>(intervalMs, intervalMs) : nullptr;
}

void SharedTick::Join(SharedTimer& entry) {
  entries_.push_back(&entry);
  if (!timer_.isActive()) timer_.start();
}

void SharedTick::Leave(SharedTimer& entry) {
  const auto at = std::find(entries_.begin(), entries_.end(), &entry);
  if (at == entries_.end()) return;
  if (beating_ > 0) {
    *at = nullptr;
    holes_ = true;
  } else {
    entries_.erase(at);
  }
  if (Entries() == 0) timer_.stop();
}

std::size_t SharedTick::Entries() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const SharedTimer* e) { return e != nullptr; }));
}

void SharedTick::Beat() {
  if (beating_ > 0) return;
  ++beating_;
  // Entries join and leave while handlers run: those started during the beat sit beyond count.
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (const SharedTimer* entry = entries_[i]) entry->Timeout();
  }
  --beating_;
  Compact();
}

void SharedTick::Compact() {
  if (!holes_) return;
  holes_ = false;
  std::erase(entries_, nullptr);
}

}  // namespace vistrand
