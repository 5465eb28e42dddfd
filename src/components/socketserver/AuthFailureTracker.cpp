/*
 * Counts failures per address in a hash of bounded size and works out the waiting time from the
 * count and the last failure. The caller supplies the clock and has to enforce the wait itself.
 */
#include "components/socketserver/AuthFailureTracker.h"

#include <algorithm>

namespace vistrand {

void AuthFailureTracker::RecordFailure(const QString& address, qint64 nowMs) {
  // Expired entries are dropped only when a new address meets a full table.
  if (entries_.size() >= kMaxAddresses && !entries_.contains(address)) ForgetOld(nowMs);
  if (entries_.size() >= kMaxAddresses && !entries_.contains(address)) {
    // Still full of recent failures: the address failing longest ago makes room.
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.lastFailureMs < b.lastFailureMs;
    });
    entries_.erase(oldest);
  }
  Entry& entry = entries_[address];
  // After more than ten quiet minutes the count starts again at one.
  if (nowMs - entry.lastFailureMs > kForgetAfterMs) entry.failures = 0;
  ++entry.failures;
  entry.lastFailureMs = nowMs;
}

void AuthFailureTracker::RecordSuccess(const QString& address) { entries_.remove(address); }

qint64 AuthFailureTracker::WaitBeforeNextTry(const QString& address, qint64 nowMs) const {
  const auto it = entries_.constFind(address);
  if (it == entries_.constEnd() || it->failures < kFreeFailures) return 0;
  if (nowMs - it->lastFailureMs > kForgetAfterMs) return 0;
  // The third failure waits 1 s, the fourth 2 s, and from the ninth 64 s is cut to 60 s. The cap
  // of 16 keeps the shift from overflowing.
  const int doublings = std::min(it->failures - kFreeFailures, 16);
  const qint64 wait = std::min(kFirstWaitMs << doublings, kLongestWaitMs);
  return std::max<qint64>(0, it->lastFailureMs + wait - nowMs);
}

int AuthFailureTracker::Failures(const QString& address) const { return entries_.value(address).failures; }

void AuthFailureTracker::ForgetOld(qint64 nowMs) {
  entries_.removeIf([&](const auto& it) { return nowMs - it.value().lastFailureMs > kForgetAfterMs; });
}

}  // namespace vistrand
