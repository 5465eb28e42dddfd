#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "timesync/TimeZoneSourceSettings.h"
#include "timesync/TimeZoneTableOrigin.h"
#include "timesync/UDTTimeZone.h"

namespace vistrand {

// The time-zone table and its indexes. Every server object of the process
// shares this one copy; it is the only place where they live.
struct TimeZoneState {
  std::vector<UDTTimeZone> TimeZoneList;       // sorted display order; workstations pick zones by index
  UDTTimeZone LocalMachineTimeZone;            // copy of the machine's own zone
  std::int16_t indexLocalMachineTimeZone = 0;  // 0 when the machine's zone was never found
  std::int16_t indexToTimeZone = 0;  // target zone of ConvertOtherTimeZone2; negative = the machine's
  bool blnWindowsVersion6 = false;
  TimeZoneSourceSettings sourceSettings;           // filled by the host from its settings
  std::optional<TimeZoneTableOrigin> tableOrigin;  // what the table was last built from; none when it failed
};

TimeZoneState& TimeZones();

// Puts the table, the indexes and the source settings back to their process-start values.
void ResetTimeZonesToProcessStart();

}  // namespace vistrand
