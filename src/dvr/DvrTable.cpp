#include "dvr/DvrTable.h"

#include "foundation/Clock.h"
#include "foundation/ProcessParts.h"
#include "watch/SiteWatch.h"

namespace vistrand {

DvrWatch* DvrTable::Find(const QString& id) {
  const auto place = byId_.constFind(id);
  return place == byId_.cend() ? nullptr : &dvrs_[*place];
}

void DvrTable::DvrStarted(const QString& id, const QString& name, const QString& address) {
  const QDateTime now = CurrentLocalTime();
  std::lock_guard lock(mutex_);
  DvrWatch* dvr = Find(id);
  if (!dvr) {
    byId_.insert(id, dvrs_.size());
    dvr = &dvrs_.emplace_back();
  } else {
    CountState(dvr->state, -1);
  }
  *dvr = DvrWatch{};
  CountState(dvr->state, +1);
  dvr->id = WatchText(id);
  dvr->name = WatchText(name);
  dvr->address = WatchText(address);
  dvr->since = now;
}

void DvrTable::DvrRemoved(const QString& id) {
  std::lock_guard lock(mutex_);
  const auto at = byId_.constFind(id);
  if (at == byId_.constEnd()) return;
  const std::size_t removed = *at;
  byId_.erase(at);
  CountState(dvrs_[removed].state, -1);
  dvrs_.erase(dvrs_.begin() + static_cast<std::ptrdiff_t>(removed));
  for (auto& place : byId_)
    if (place > removed) --place;
}

void DvrTable::DvrStateChanged(const QString& id, DvrLinkState state, const QString& failure,
                               const QDateTime& nextAttempt) {
  const QDateTime now = CurrentLocalTime();
  std::lock_guard lock(mutex_);
  DvrWatch* dvr = Find(id);
  if (!dvr) return;
  if (state == DvrLinkState::Connecting && dvr->state == DvrLinkState::Retrying)
    CountReconnect(*dvr, now.date());
  if (dvr->state != state) {
    dvr->since = now;
    CountState(dvr->state, -1);
    CountState(state, +1);
  }
  dvr->state = state;
  const bool retrying = state == DvrLinkState::Retrying;
  dvr->failure = retrying || state == DvrLinkState::NotStarted || state == DvrLinkState::Standby
                     ? WatchText(failure)
                     : QString();
  dvr->nextAttempt = retrying ? nextAttempt : QDateTime();
}

void DvrTable::DvrLogin(const QString& id, const QString& user, const QString& holder) {
  std::lock_guard lock(mutex_);
  if (DvrWatch* dvr = Find(id)) {
    dvr->loginUser = WatchText(user);
    dvr->loginHolder = WatchText(holder);
  }
}

void DvrTable::DvrTextArrived(const QString& id) {
  const std::int64_t now = MonotonicMilliseconds();
  std::lock_guard lock(mutex_);
  if (DvrWatch* dvr = Find(id)) dvr->lastTextMs = now;
}

void DvrTable::DvrEventReported(const QString& id, const QString& type) {
  const QDateTime now = CurrentLocalTime();
  std::lock_guard lock(mutex_);
  if (DvrWatch* dvr = Find(id)) {
    dvr->lastEventTime = now;
    dvr->lastEventType = WatchText(type);
  }
}

void DvrTable::CountReconnect(DvrWatch& dvr, const QDate& today) {
  if (dvr.reconnectsDay != today) {
    dvr.reconnectsDay = today;
    dvr.reconnectsToday = 0;
  }
  ++dvr.reconnects;
  ++dvr.reconnectsToday;
}

void DvrTable::DvrWorkstations(const QString& id, int connected) {
  std::lock_guard lock(mutex_);
  if (DvrWatch* dvr = Find(id)) dvr->workstations = connected;
}

std::vector<DvrWatch> DvrTable::Dvrs() const {
  const QDate today = CurrentLocalTime().date();
  std::lock_guard lock(mutex_);
  std::vector<DvrWatch> copy = dvrs_;
  for (DvrWatch& dvr : copy)
    if (dvr.reconnectsDay != today) dvr.reconnectsToday = 0;
  return copy;
}

DvrTable::LoggedInCount DvrTable::CountLoggedIn() const {
  std::lock_guard lock(mutex_);
  return {loggedIn_, standby_, static_cast<int>(dvrs_.size())};
}

void DvrTable::CountState(DvrLinkState state, int change) {
  if (state == DvrLinkState::LoggedIn) loggedIn_ += change;
  if (state == DvrLinkState::Standby) standby_ += change;
}

DvrTable& WatchedDvrs() { return ProcessPart<DvrTable>(); }

}  // namespace vistrand
