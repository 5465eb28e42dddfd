#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "hostdb/outbox/OutboxDelivery.h"

namespace vistrand {

// The main-log lines of alarm-row delivery during and after an outage of the
// host database: one when the first delivery fails, then one a minute with the
// number of rows waiting, and on recovery, once the journal is empty again,
// "delivered N rows after an outage of T s". Times are given by the caller.
class OutboxDeliveryLog {
 public:
  using Clock = std::chrono::steady_clock;

  explicit OutboxDeliveryLog(std::chrono::milliseconds reminder = std::chrono::minutes(1))
      : reminder_(reminder) {}

  void OnFailure(Clock::time_point now, const DeliveryFailure& failure, std::int64_t waiting);
  // After a step that delivered rows (or found none waiting); waiting is what is left.
  void OnDelivered(Clock::time_point now, int delivered, std::int64_t waiting);
  bool InOutage() const { return outageStart_.has_value(); }

 private:
  std::chrono::milliseconds reminder_;
  std::optional<Clock::time_point> outageStart_;
  std::optional<Clock::time_point> outageEnd_;  // the first delivery after the outage
  Clock::time_point lastReminder_;
  std::int64_t deliveredSinceOutage_ = 0;
};

}  // namespace vistrand
