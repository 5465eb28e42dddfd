/*
 * Stores the site's figures as they are reported and hands out copies to readers. Event counts,
 * the journal state and the database state share one mutex, while the outbox time is a single
 * atomic. Database calls all go through HostDatabaseCall, which reduces the result to one of two
 * state texts.
 */
#include "watch/SiteWatch.h"

#include "foundation/Clock.h"
#include "foundation/ProcessParts.h"

namespace vistrand {
namespace {

// The host database's failure is shown whole (a server's message, the
// connection's own words): bounded only against a runaway text.
constexpr qsizetype kMaxDatabaseFailure = 4096;

}  // namespace

QString WatchText(const QString& text, qsizetype limit) {
  QString bounded;
  bounded.reserve(std::min(text.size(), limit));
  for (const QChar c : text) {
    if (bounded.size() == limit) break;
    // A line feed or tab becomes a blank, so the text stays on one line and its words stay apart.
    bounded += c.isPrint() ? c : QChar(u' ');
  }
  return bounded;
}

void SiteWatch::HostEventSent(std::int32_t eventNumber) {
  std::lock_guard lock(mutex_);
  // A number seen for the first time starts from 0, so its count becomes 1.
  ++hostEvents_[eventNumber];
}

std::map<std::int32_t, std::int64_t> SiteWatch::HostEvents() const {
  std::lock_guard lock(mutex_);
  return hostEvents_;
}

void SiteWatch::SetOutboxOldest(const QDateTime& journaledAt) {
  // 0 is reserved for "nothing waits", so a valid time at or before the epoch is stored as 1.
  // Relaxed order is enough because the value announces no other data.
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
  // Repeated failures keep since at the first of them, so it tells how long the state has lasted.
  if (database_.state != state) {
    database_.since = CurrentLocalTime();
    database_.state = state;
  }
  // A successful call passes an empty text, which leaves the last failure readable after recovery.
  // Trimming comes first so that outer blanks do not use up the limit.
  if (!failure.isEmpty()) database_.lastFailure = WatchText(failure.trimmed(), kMaxDatabaseFailure);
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
