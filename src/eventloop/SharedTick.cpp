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
  entry.place_ = entries_.size();
  entries_.push_back(&entry);
  if (!timer_.isActive()) timer_.start();
}

void SharedTick::Leave(SharedTimer& entry) {
  const std::size_t place = entry.place_;
  if (place >= entries_.size() || entries_[place] != &entry) return;
  entries_[place] = nullptr;
  ++holes_;
  if (Entries() == 0) timer_.stop();
  // Between beats the list closes up once it is more holes than entries; a beat leaves its own for the end.
  if (beating_ == 0 && holes_ * 2 > entries_.size()) Compact();
}

std::size_t SharedTick::Entries() const { return entries_.size() - holes_; }

void SharedTick::Beat() {
  if (beating_ > 0) return;
  ++beating_;
  // Entries join and leave while handlers run: those started during the beat sit beyond count.
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (const SharedTimer* entry = entries_[i]) entry->Timeout();
  }
  --beating_;
  if (holes_ * 2 > entries_.size()) Compact();
}

void SharedTick::Compact() {
  if (holes_ == 0) return;
  holes_ = 0;
  std::erase(entries_, nullptr);
  for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i]->place_ = i;
}

}  // namespace vistrand
