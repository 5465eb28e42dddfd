#include "watch/SiteWatch.h"

#include "foundation/Clock.h"
#include "foundation/ProcessParts.h"

namespace vistrand {
namespace {

// Texts from outside (DVR messages, names, holders) are held bounded and
// without control characters, wherever the watch later shows them.
constexpr qsizetype kMaxWatchText = 160;
// The host database's failure is shown whole (a server's message, the
// connection's own words): bounded only against a runaway text.
constexpr qsizetype kMaxDatabaseFailure = 4096;

QString Bounded(const QString& text, qsizetype limit = kMaxWatchText) {
  QString bounded;
  bounded.reserve(std::min(text.size(), limit));
  for (const QChar c : text) {
    if (bounded.size() == limit) break;
    bounded += c.isPrint() ? c : QChar(u' ');
  }
  return bounded;
}

}  // namespace

DvrWatch* SiteWatch::Find(const QString& id) {
  const auto place = byId_.constFind(id);
  return place == byId_.cend() ? nullptr : &dvrs_[*place];
}

void SiteWatch::DvrStarted(const QString& id, const QString& name, const QString& address) {
  const QDateTime now = CurrentLocalTime();
  std::lock_guard lock(mutex_);
  DvrWatch* dvr = Find(id);
  if (!dvr) {
    byId_.insert(id, dvrs_.size());
    dvr = &dvrs_.emplace_back();
  }
  *dvr = DvrWatch{};
  dvr->id = Bounded(id);
  dvr->name = Bounded(name);
  dvr->address = Bounded(address);
  dvr->since = now;
}

void SiteWatch::DvrRemoved(const QString& id) {
  std::lock_guard lock(mutex_);
  const auto at = byId_.constFind(id);
  if (at == byId_.constEnd()) return;
  const std::size_t removed = *at;
  byId_.erase(at);
  dvrs_.erase(dvrs_.begin() + static_cast<std::ptrdiff_t>(removed));
  for (auto& place : byId_)
    if (place > removed) --place;
}

void SiteWatch::DvrStateChanged(const QString& id, DvrLinkState state, const QString& failure,
                                const QDateTime& nextAttempt) {
  const QDateTime now = CurrentLocalTime();
  std::lock_guard lock(mutex_);
  DvrWatch* dvr = Find(id);
  if (!dvr) return;
  if (state == DvrLinkState::Connecting && dvr->state == DvrLinkState::Retrying)
    CountReconnect(*dvr, now.date());
  if (dvr->state != state) dvr->since = now;
  dvr->state = state;
  const bool retrying = state == DvrLinkState::Retrying;
  dvr->failure = retrying || state == DvrLinkState::NotStarted || state == DvrLinkState::Standby
                     ? Bounded(failure)
                     : QString();
  dvr->nextAttempt = retrying ? nextAttempt : QDateTime();
}

void SiteWatch::DvrLogin(const QString& id, const QString& user, const QString& holder) {
  std::lock_guard lock(mutex_);
  if (DvrWatch* dvr = Find(id)) {
    dvr->loginUser = Bounded(user);
    dvr->loginHolder = Bounded(holder);
  }
}

void SiteWatch::DvrTextArrived(const QString& id) {
  const std::int64_t now = MonotonicMilliseconds();
  std::lock_guard lock(mutex_);
  if (DvrWatch* dvr = Find(id)) dvr->lastTextMs = now;
}

void SiteWatch::DvrEventReported(const QString& id, const QString& type) {
  const QDateTime now = CurrentLocalTime();
  std::lock_guard lock(mutex_);
  if (DvrWatch* dvr = Find(id)) {
    dvr->lastEventTime = now;
    dvr->lastEventType = Bounded(type);
  }
}

void SiteWatch::CountReconnect(DvrWatch& dvr, const QDate& today) {
  if (dvr.reconnectsDay != today) {
    dvr.reconnectsDay = today;
    dvr.reconnectsToday = 0;
  }
  ++dvr.reconnects;
  ++dvr.reconnectsToday;
}

void SiteWatch::DvrWorkstations(const QString& id, int connected) {
  std::lock_guard lock(mutex_);
  if (DvrWatch* dvr = Find(id)) dvr->workstations = connected;
}

std::vector<DvrWatch> SiteWatch::Dvrs() const {
  const QDate today = CurrentLocalTime().date();
  std::lock_guard lock(mutex_);
  std::vector<DvrWatch> copy = dvrs_;
  for (DvrWatch& dvr : copy)
    if (dvr.reconnectsDay != today) dvr.reconnectsToday = 0;
  return copy;
}

SiteWatch::LoggedInCount SiteWatch::CountLoggedIn() const {
  std::lock_guard lock(mutex_);
  LoggedInCount count;
  count.dvrs = static_cast<int>(dvrs_.size());
  for (const DvrWatch& dvr : dvrs_) {
    count.loggedIn += dvr.state == DvrLinkState::LoggedIn;
    count.standby += dvr.state == DvrLinkState::Standby;
  }
  return count;
}

void SiteWatch::HostEventSent(std::int32_t eventNumber) {
  std::lock_guard lock(mutex_);
  ++hostEvents_[eventNumber];
}

std::map<std::int32_t, std::int64_t> SiteWatch::HostEvents() const {
  std::lock_guard lock(mutex_);
  return hostEvents_;
}

void SiteWatch::SetOutboxOldest(const QDateTime& journaledAt) {
  outboxOldestMs_.store(
      journaledAt.isValid() ? std::max<std::int64_t>(1, journaledAt.toMSecsSinceEpoch()) : 0,
      std::memory_order_relaxed);
}

QDateTime SiteWatch::OutboxOldest() const {
  const std::int64_t ms = outboxOldestMs_.load(std::memory_order_relaxed);
  return ms == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms);
}

void SiteWatch::SetJournalState(const QString& state) {
  std::lock_guard lock(mutex_);
  journalState_ = state;
}

QString SiteWatch::JournalState() const {
  std::lock_guard lock(mutex_);
  return journalState_;
}

void SiteWatch::SetHostDatabase(const QString& state, const QString& failure) {
  // Called on every database call: the clock is read only when the state changes.
  std::lock_guard lock(mutex_);
  if (database_.state != state) {
    database_.since = CurrentLocalTime();
    database_.state = state;
  }
  if (!failure.isEmpty()) database_.lastFailure = Bounded(failure.trimmed(), kMaxDatabaseFailure);
}

void SiteWatch::HostDatabaseCall(bool ok, const QString& failure) {
  SetHostDatabase(ok ? QStringLiteral("connected") : QStringLiteral("failing"), failure);
}

HostDatabaseWatch SiteWatch::HostDatabase() const {
  std::lock_guard lock(mutex_);
  return database_;
}

SiteWatch& Watch() { return ProcessPart<SiteWatch>(); }

}  // namespace vistrand
