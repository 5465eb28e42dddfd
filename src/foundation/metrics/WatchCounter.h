#pragma once

#include <atomic>
#include <cstdint>

namespace vistrand {

// A count that only grows (a Prometheus counter). Lock-free, so the event loop
// and the outbox writer thread may add to it at any rate.
class WatchCounter {
 public:
  void Add(std::int64_t by = 1) { value_.fetch_add(by, std::memory_order_relaxed); }
  std::int64_t Value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::int64_t> value_{0};
};

// A figure that goes up and down (a Prometheus gauge).
class WatchGauge {
 public:
  void Set(std::int64_t value) { value_.store(value, std::memory_order_relaxed); }
  void Add(std::int64_t by) { value_.fetch_add(by, std::memory_order_relaxed); }
  std::int64_t Value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::int64_t> value_{0};
};

}  // namespace vistrand
