/*
 * Sorts durations into buckets with relaxed atomic adds and builds cumulative counts when read.
 * Observe touches a single bucket; Read does the summing.
 */
#include "foundation/metrics/WatchHistogram.h"

#include <cmath>

namespace vistrand {

WatchHistogram::WatchHistogram(std::initializer_list<double> upperBounds) {
  for (double bound : upperBounds) {
    if (boundCount_ == kMaxBuckets) break;
    bounds_[boundCount_++] = bound;
  }
}

void WatchHistogram::Observe(double seconds) {
  if (!(seconds >= 0)) seconds = 0;  // also catches NaN
  // A value equal to a bound belongs to that bound's bucket. With bounds 0.1 and 1, 0.1 goes to
  // bucket 0, 0.5 to bucket 1 and 3 to bucket 2, the +Inf one.
  std::size_t bucket = 0;
  while (bucket < boundCount_ && seconds > bounds_[bucket]) ++bucket;
  buckets_[bucket].fetch_add(1, std::memory_order_relaxed);
  sumMicroseconds_.fetch_add(std::llround(seconds * 1e6), std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
}

WatchHistogram::Snapshot WatchHistogram::Read() const {
  Snapshot snapshot;
  std::int64_t running = 0;
  for (std::size_t i = 0; i <= boundCount_; ++i) {
    // Bucket counts 1, 1, 1 become 1, 2, 3.
    running += buckets_[i].load(std::memory_order_relaxed);
    if (i < boundCount_) snapshot.upperBounds.push_back(bounds_[i]);
    snapshot.cumulativeCounts.push_back(running);
  }
  // The +Inf bucket and the count must agree for a consistent exposition.
  snapshot.count = running;
  snapshot.sumSeconds = static_cast<double>(sumMicroseconds_.load(std::memory_order_relaxed)) / 1e6;
  return snapshot;
}

}  // namespace vistrand
