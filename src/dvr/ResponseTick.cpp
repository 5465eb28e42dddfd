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
  ResponseTickEntry& entry = window.TimerParseXml;
  if (entry.place_ != 0) return;
  entry.place_ = ++joined_;
  windows_.push_back(&window);
  if (window.ResponseQueue.Backlog() > 0) Wait(window);
  if (!timer_.isActive()) timer_.start();
}

void ResponseTick::Leave(frmDisplayTemplate& window) {
  const auto at = std::find(windows_.begin(), windows_.end(), &window);
  if (at == windows_.end()) return;
  const auto index = static_cast<std::size_t>(at - windows_.begin());
  windows_.erase(at);
  if (index < next_) --next_;
  ResponseTickEntry& entry = window.TimerParseXml;
  entry.place_ = 0;
  if (entry.waiting_) {
    entry.waiting_ = false;
    std::erase(waiting_, &window);
  }
  if (windows_.empty()) {
    timer_.stop();
    continuation_.stop();
  }
}

bool ResponseTick::Serves(const frmDisplayTemplate& window) const {
  return std::find(windows_.begin(), windows_.end(), &window) != windows_.end();
}

void ResponseTick::TextsArrived(frmDisplayTemplate& window) {
  if (window.TimerParseXml.place_ != 0) Wait(window);
}

void ResponseTick::Wait(frmDisplayTemplate& window) {
  ResponseTickEntry& entry = window.TimerParseXml;
  if (entry.waiting_) return;
  entry.waiting_ = true;
  waiting_.push_back(&window);
}

void ResponseTick::LookAtEveryWindow(qint64 nowMs) {
  for (frmDisplayTemplate* window : windows_) {
    window->WriteHeldBackDvrLines(nowMs);
    if (window->ResponseQueue.Backlog() > 0) Wait(*window);
  }
}

std::vector<frmDisplayTemplate*> ResponseTick::RoundFrom(std::size_t first) {
  std::vector<frmDisplayTemplate*> round;
  round.swap(waiting_);
  for (frmDisplayTemplate* window : round) window->TimerParseXml.waiting_ = false;
  std::erase_if(round, [](const frmDisplayTemplate* window) { return window->ResponseQueue.Backlog() == 0; });
  const auto place = [](const frmDisplayTemplate* window) { return window->TimerParseXml.place_; };
  std::sort(round.begin(), round.end(),
            [&](const frmDisplayTemplate* a, const frmDisplayTemplate* b) { return place(a) < place(b); });
  const std::uint64_t from = place(windows_[first]);
  const auto begin = std::find_if(round.begin(), round.end(),
                                  [&](const frmDisplayTemplate* window) { return place(window) >= from; });
  std::rotate(round.begin(), begin, round.end());
  return round;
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
    LookAtEveryWindow(started);
  }
  // Only windows with texts waiting take part, in the order they joined from
  // the tick's first window on. A handler may let events run, in which windows
  // join, leave or go: a window is served only while it is still started.
  const std::size_t count = windows_.size();
  const std::size_t first = next_ < count ? next_ : 0;
  std::vector<QPointer<frmDisplayTemplate>> round;
  for (frmDisplayTemplate* window : RoundFrom(first)) round.emplace_back(window);
  // The next tick begins one window further on, so that no window is always first.
  next_ = first + 1;
  for (std::size_t k = 0; k < round.size(); ++k) {
    frmDisplayTemplate* window = round[k].data();
    if (!window || !window->TimerParseXml.isActive()) continue;
    const qint64 now = MonotonicMilliseconds();
    if (now >= deadline && k > 0) {
      // The budget is spent (the round's first window is always served): the next tick begins with this one.
      const auto at = std::find(windows_.begin(), windows_.end(), window);
      if (at != windows_.end()) next_ = static_cast<std::size_t>(at - windows_.begin());
      break;
    }
    // Each window with texts gets an even share of what is left of the budget
    // (at least one text), so that one flooding DVR cannot hold the others up.
    const auto windowsLeft = static_cast<qint64>(round.size() - k);
    window->ServeResponseTick(now + std::max<qint64>(1, (deadline - now) / windowsLeft));
  }
  // What the round left (its share spent, or the budget) is served by the next tick, at once.
  bool leftOver = false;
  for (const QPointer<frmDisplayTemplate>& window : round) {
    if (!window || window->TimerParseXml.place_ == 0 || window->ResponseQueue.Backlog() == 0) continue;
    Wait(*window);
    leftOver = true;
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
  // Its tick may be gone already (the process object's teardown): a later start joins afresh.
  place_ = 0;
  waiting_ = false;
}

void ResponseTickEntry::TextsArrived() {
  if (!active_) return;
  if (ResponseTick* tick = ExistingResponseTick()) tick->TextsArrived(window_);
}

}  // namespace vistrand
