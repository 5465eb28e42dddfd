/*
 * Keeps a queue of send times per key; a seen event takes the oldest one under its key and turns
 * it into one latency.
 */
#include "load/BurstLatencies.h"

#include <algorithm>

namespace vistrand::load {

QString BurstLatencies::Key(const QString& dvrAddress, const QString& eventId, const QString& text) {
  return dvrAddress + u'|' + eventId + u'|' + text;
}

void BurstLatencies::Expect(const QString& key, double sentMs) {
  waiting_[key].push_back(sentMs);
  ++expected_;
}

bool BurstLatencies::Seen(const QString& key, double seenMs) {
  const auto it = waiting_.find(key);
  // A drained queue stays in the map, so a surplus event with a known key is turned away here.
  if (it == waiting_.end() || it->empty()) return false;
  latenciesMs_.push_back(std::max(0.0, seenMs - it->front()));
  it->pop_front();
  lastSeenMs_ = std::max(lastSeenMs_, seenMs);
  return true;
}

}  // namespace vistrand::load
