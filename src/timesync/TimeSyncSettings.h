#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// The clock-synchronisation settings a DVR's display window keeps.
struct TimeSyncSettings {
  bool blnTimeSyncEnabled = false;     // the enabled entry is exactly "1"
  std::int16_t iTimeSyncInterval = 0;  // minutes
  QString TimeZone;                    // only logged

  // From the three configuration entries the server object hands down (this
  // layer does not know the array's positions); a non-numeric or too large
  // interval raises a Failure for the caller's trap.
  static TimeSyncSettings FromEntries(const QString& enabled, const QString& interval, const QString& zone);
};

}  // namespace vistrand
