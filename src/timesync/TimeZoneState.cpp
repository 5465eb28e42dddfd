#include "timesync/TimeZoneState.h"

namespace vistrand {

TimeZoneState& TimeZones() {
  static TimeZoneState state;
  return state;
}

void ResetTimeZonesToProcessStart() { TimeZones() = TimeZoneState{}; }

}  // namespace vistrand
