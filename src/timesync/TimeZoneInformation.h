#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

#include "timesync/SystemTime.h"

namespace vistrand {

// A zone's rule record ("TZI" in the registry), 44 bytes, little-endian.
struct TimeZoneInformation {
  static constexpr int kSize = 44;

  std::int32_t Bias = 0;          // minutes to add to local standard time to get UTC
  std::int32_t StandardBias = 0;  // read, not used
  std::int32_t DaylightBias = 0;  // extra minutes added to Bias during daylight saving time
  SystemTime StandardDate;        // when daylight saving time ends
  SystemTime DaylightDate;        // when daylight saving time begins

  // nullopt unless bytes holds exactly one record.
  static std::optional<TimeZoneInformation> FromBytes(QByteArrayView bytes);
  QByteArray ToBytes() const;

  bool operator==(const TimeZoneInformation&) const = default;
};

}  // namespace vistrand
