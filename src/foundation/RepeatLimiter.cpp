#include "foundation/RepeatLimiter.h"

#include <algorithm>

namespace vistrand {

RepeatLimiter::RepeatLimiter(qint64 periodMs, int maxKeys, int firstLines)
    : periodMs_(std::max<qint64>(periodMs, 1)),
      maxKeys_(std::max(maxKeys, 1)),
      firstLines_(std::max(firstLines, 1)) {}

RepeatLimiter::Decision RepeatLimiter::Note(const QString& key, qint64 nowMs) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    if (entries_.size() >= maxKeys_) MakeRoom(nowMs);
    entries_.insert(key, Entry{nowMs, 0});
    nextDueMs_ = std::min(nextDueMs_, nowMs + periodMs_);
    return {true, 0};
  }
  if (nowMs - it->lastWrittenMs >= periodMs_) {
    const qint64 heldBack = it->heldBack;
    // A flood that goes on gets one line a period; a key quiet for a period its first few again.
    *it = Entry{nowMs, 0, heldBack > 0 ? firstLines_ : 1};
    nextDueMs_ = std::min(nextDueMs_, nowMs + periodMs_);
    return {true, heldBack};
  }
  if (it->heldBack == 0 && it->written < firstLines_) {
    ++it->written;
    return {true, 0};
  }
  ++it->heldBack;
  return {false, it->heldBack};
}

std::vector<RepeatLimiter::Summary> RepeatLimiter::TakeDue(qint64 nowMs) {
  std::vector<Summary> due;
  if (entries_.isEmpty() || nowMs < nextDueMs_) return due;
  nextDueMs_ = std::numeric_limits<qint64>::max();
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (nowMs - it->lastWrittenMs < periodMs_) {
      nextDueMs_ = std::min(nextDueMs_, it->lastWrittenMs + periodMs_);
      ++it;
    } else if (it->heldBack > 0) {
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

void RepeatLimiter::MakeRoom(qint64 nowMs) {
  entries_.removeIf([&](const auto& it) {
    return it.value().heldBack == 0 && nowMs - it.value().lastWrittenMs >= periodMs_;
  });
  if (entries_.size() < maxKeys_) return;
  // Still full of recent keys: the one written longest ago goes, its count with it.
  auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.lastWrittenMs < b.lastWrittenMs;
  });
  entries_.erase(oldest);
}

}  // namespace vistrand
