#include "dvr/ResponseTick.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

#include "dvr/frmDisplayTemplate.h"
#include "eventloop/TickRegistry.h"
#include "foundation/Clock.h"
#include "hostdb/outbox/AlarmRowGroup.h"

namespace vistrand {

ResponseTick& SharedResponseTick() {
  TickRegistry* ticks = ProcessTicks();
  if (!ticks) NoProcessObject();
  return ticks->For<ResponseTick>(ResponseTick::kIntervalMs);
}

// A window that stops after the process object's ticks are gone finds none.
ResponseTick* ExistingResponseTick() {
  const TickRegistry* ticks = ExistingProcessTicks();
  return ticks ? ticks->Existing<ResponseTick>(ResponseTick::kIntervalMs) : nullptr;
}

ResponseTick::ResponseTick(QObject* parent) : QObject(parent) {
  timer_.setInterval(kIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &ResponseTick::Tick);
  continuation_.setSingleShot(true);
  continuation_.setInterval(0);
  connect(&continuation_, &QTimer::timeout, this, &ResponseTick::Tick);
}

ResponseTick::~ResponseTick() = default;

void ResponseTick::Join(frmDisplayTemplate& window) {
  if (Serves(window)) return;
  windows_.push_back(&window);
  if (!timer_.isActive()) timer_.start();
}

void ResponseTick::Leave(frmDisplayTemplate& window) {
  const auto at = std::find(windows_.begin(), windows_.end(), &window);
  if (at == windows_.end()) return;
  const auto index = static_cast<std::size_t>(at - windows_.begin());
  windows_.erase(at);
  if (index < next_) --next_;
  if (windows_.empty()) {
    timer_.stop();
    continuation_.stop();
  }
}

bool ResponseTick::Serves(const frmDisplayTemplate& window) const {
  return std::find(windows_.begin(), windows_.end(), &window) != windows_.end();
}

void ResponseTick::Tick() {
  if (ticking_ || windows_.empty()) return;
  ticking_ = true;
  // The alarm rows of every text handled in this tick reach the disk in one
  // commit at its end; their events to the workstations wait for it.
  const AlarmRowGroup rowGroup;
  const qint64 started = MonotonicMilliseconds();
  const qint64 deadline = started + kBudgetMs;
  if (started >= nextSummariesMs_) {
    nextSummariesMs_ = started + kSummaryCheckMs;
    for (frmDisplayTemplate* window : windows_) window->WriteHeldBackDvrLines();
  }
  // Only windows with texts waiting take part. A handler may let events run, in
  // which windows join, leave or go: the round is taken from a copy, and a
  // window is served only while it is still started.
  std::vector<QPointer<frmDisplayTemplate>> round;
  const std::size_t count = windows_.size();
  const std::size_t first = next_ < count ? next_ : 0;
  for (std::size_t k = 0; k < count; ++k) {
    frmDisplayTemplate* window = windows_[(first + k) % count];
    if (window->ResponseQueue.Backlog() > 0) round.emplace_back(window);
  }
  // The next tick begins one window further on, so that no window is always first.
  next_ = first + 1;
  bool leftOver = false;
  for (std::size_t k = 0; k < round.size(); ++k) {
    frmDisplayTemplate* window = round[k].data();
    if (!window || !window->TimerParseXml.isActive()) continue;
    const qint64 now = MonotonicMilliseconds();
    if (now >= deadline && k > 0) {
      // The budget is spent (the round's first window is always served): the next tick begins with this one.
      const auto at = std::find(windows_.begin(), windows_.end(), window);
      if (at != windows_.end()) next_ = static_cast<std::size_t>(at - windows_.begin());
      leftOver = true;
      break;
    }
    // Each window with texts gets an even share of what is left of the budget
    // (at least one text), so that one flooding DVR cannot hold the others up.
    const auto windowsLeft = static_cast<qint64>(round.size() - k);
    window->ServeResponseTick(now + std::max<qint64>(1, (deadline - now) / windowsLeft));
    if (round[k] && round[k]->ResponseQueue.Backlog() > 0) leftOver = true;
  }
  if (leftOver && !continuation_.isActive()) continuation_.start();
  ticking_ = false;
}

void ResponseTickEntry::start() {
  if (active_) return;
  active_ = true;
  SharedResponseTick().Join(window_);
}

void ResponseTickEntry::stop() {
  if (!active_) return;
  active_ = false;
  if (ResponseTick* tick = ExistingResponseTick()) tick->Leave(window_);
}

}  // namespace vistrand
