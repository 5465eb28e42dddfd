#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vistrand {

// A distribution of durations in seconds over fixed bucket bounds (a Prometheus
// histogram). Observe is lock-free; a reader may see a count one observation
// ahead of the sum, which Prometheus tolerates.
class WatchHistogram {
 public:
  static constexpr std::size_t kMaxBuckets = 16;

  // Upper bounds in seconds, ascending; at most kMaxBuckets (more are ignored).
  explicit WatchHistogram(std::initializer_list<double> upperBounds);

  void Observe(double seconds);

  struct Snapshot {
    std::vector<double> upperBounds;
    std::vector<std::int64_t> cumulativeCounts;  // one per bound, then +Inf last
    std::int64_t count = 0;
    double sumSeconds = 0;
  };
  Snapshot Read() const;

 private:
  std::array<double, kMaxBuckets> bounds_{};
  std::size_t boundCount_ = 0;
  std::array<std::atomic<std::int64_t>, kMaxBuckets + 1> buckets_{};  // per bucket, not cumulative
  std::atomic<std::int64_t> count_{0};
  std::atomic<std::int64_t> sumMicroseconds_{0};
};

}  // namespace vistrand
