#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vistrand {

// The clock-synchronisation settings a DVR's display window keeps.
struct TimeSyncSettings {
  bool blnTimeSyncEnabled = false;     // configuration entry 11 is exactly "1"
  std::int16_t iTimeSyncInterval = 0;  // minutes, configuration entry 12
  QString TimeZone;                    // configuration entry 13; only logged

  // From the configuration array; a non-numeric or too large entry 12, or an
  // array without entry 13, raises a Failure for the caller's trap.
  static TimeSyncSettings FromConfiguration(const QStringList& sCommands);
};

}  // namespace vistrand
