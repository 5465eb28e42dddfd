#pragma once

#include <cstdint>

namespace vistrand {

// The 16-byte date-time of a zone rule: eight 16-bit fields. A year of 0 makes
// it a yearly rule in which `day` is the week of `dayOfWeek` in the month
// (5 = the last); otherwise `day` is a day of the month.
struct SystemTime {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t dayOfWeek = 0;  // 0 = Sunday
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
  std::int16_t milliseconds = 0;

  bool operator==(const SystemTime&) const = default;
};

}  // namespace vistrand
