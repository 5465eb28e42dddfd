/*
 * Counts events per key in one bounded hash, for two uses that read the same Entry fields
 * differently. For log lines, Note decides whether each is written, and TakeDue or TakeAll hands
 * out the numbers held back. For refusals, NoteRefusal counts and WaitBeforeNextTry turns the
 * count into a delay. Callers pass the time in, and it must come from one clock, since entries are
 * judged by differences.
 */
#include "foundation/RepeatLimiter.h"

#include <algorithm>

namespace vistrand {

// Values below 1 are lifted to 1: MakeRoom needs an entry to evict when the table is full, and the
// first line of a key is always written.
RepeatLimiter::RepeatLimiter(qint64 periodMs, int maxKeys, int firstLines)
    : periodMs_(std::max<qint64>(periodMs, 1)),
      maxKeys_(std::max(maxKeys, 1)),
      firstLines_(std::max(firstLines, 1)) {}

RepeatLimiter RepeatLimiter::ForRefusals() {
  // Forgotten once more than kForgetAfterMs has passed since the last refusal.
  return RepeatLimiter(Refusals::kForgetAfterMs + 1, kDefaultMaxKeys, Refusals::kFree);
}

QHash<QString, RepeatLimiter::Entry>::iterator RepeatLimiter::Add(const QString& key, qint64 nowMs,
                                                                  Entry made) {
  if (entries_.size() >= maxKeys_) MakeRoom(nowMs);
  return entries_.insert(key, made);
}

RepeatLimiter::Decision RepeatLimiter::Note(const QString& key, qint64 nowMs) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    // The count starts at its default of 1, because this line is itself written.
    Add(key, nowMs, Entry{nowMs, 0});
    nextDueMs_ = std::min(nextDueMs_, nowMs + periodMs_);
    return {true, 0};
  }
  if (nowMs - it->sinceMs >= periodMs_) {
    // A key that held lines back restarts with its allowance used up, so the next line in the new
    // period is held. With firstLines_ 3, a key that held none restarts at 1 and may write two
    // more.
    const qint64 heldBack = it->heldBack;
    // A flood that goes on gets one line a period; a key quiet for a period its first few again.
    *it = Entry{nowMs, 0, heldBack > 0 ? firstLines_ : 1};
    nextDueMs_ = std::min(nextDueMs_, nowMs + periodMs_);
    return {true, heldBack};
  }
  // With firstLines_ 3, the first three lines of a new key are written, and a fourth within the
  // period returns false with heldBack 1.
  if (it->heldBack == 0 && it->count < firstLines_) {
    ++it->count;
    return {true, 0};
  }
  ++it->heldBack;
  return {false, it->heldBack};
}

std::vector<RepeatLimiter::Summary> RepeatLimiter::TakeDue(qint64 nowMs) {
  std::vector<Summary> due;
  if (entries_.isEmpty() || nowMs < nextDueMs_) return due;
  // Rebuilt from the entries that remain. Between scans it may be too early, when a key was
  // evicted or renewed, which costs one needless scan but delays no summary.
  nextDueMs_ = std::numeric_limits<qint64>::max();
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (nowMs - it->sinceMs < periodMs_) {
      nextDueMs_ = std::min(nextDueMs_, it->sinceMs + periodMs_);
      ++it;
    } else if (it->heldBack > 0) {
      // The summary stands for this period's line, so the full count holds further lines back
      // until the next one.
      due.push_back({it.key(), it->heldBack});
      *it = Entry{nowMs, 0, firstLines_};
      nextDueMs_ = std::min(nextDueMs_, nowMs + periodMs_);
      ++it;
    } else {
      it = entries_.erase(it);  // quiet for a period: the next line is a first again
    }
  }
  return due;
}

std::vector<RepeatLimiter::Summary> RepeatLimiter::TakeAll() {
  std::vector<Summary> held;
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
    if (it->heldBack > 0) held.push_back({it.key(), it->heldBack});
  entries_.clear();
  nextDueMs_ = std::numeric_limits<qint64>::max();
  return held;
}

void RepeatLimiter::MakeRoom(qint64 nowMs) {
  // Quiet keys with nothing held back go first, since dropping them loses no number.
  entries_.removeIf(
      [&](const auto& it) { return it.value().heldBack == 0 && nowMs - it.value().sinceMs >= periodMs_; });
  if (entries_.size() < maxKeys_) return;
  // Still full of recent keys: the one seen longest ago goes, its count with it.
  auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                 [](const Entry& a, const Entry& b) { return a.sinceMs < b.sinceMs; });
  entries_.erase(oldest);
}

void RepeatLimiter::NoteRefusal(const QString& key, qint64 nowMs) {
  auto it = entries_.find(key);
  // Starts at count 0, because the increment below counts this refusal.
  if (it == entries_.end()) it = Add(key, nowMs, Entry{0, 0, 0});
  if (nowMs - it->sinceMs >= periodMs_) it->count = 0;
  ++it->count;
  it->sinceMs = nowMs;
}

void RepeatLimiter::Forget(const QString& key) { entries_.remove(key); }

qint64 RepeatLimiter::WaitBeforeNextTry(const QString& key, qint64 nowMs) const {
  const auto it = entries_.constFind(key);
  if (it == entries_.constEnd() || it->count < firstLines_) return 0;
  if (nowMs - it->sinceMs >= periodMs_) return 0;
  // With firstLines_ 3, the third refusal asks for step 0 and the fourth for step 1. The wait runs
  // from the last refusal, so time already passed is taken off.
  const qint64 wait = Backoff::BaseDelayAfter(waits_, it->count - firstLines_);
  return std::max<qint64>(0, it->sinceMs + wait - nowMs);
}

int RepeatLimiter::RefusalsOf(const QString& key) const {
  const auto it = entries_.constFind(key);
  return it == entries_.constEnd() ? 0 : it->count;
}

}  // namespace vistrand
