/*
 * Gives access to the process's shared time-zone state and resets it.
 */
#include "timesync/TimeZoneState.h"

#include "foundation/ProcessParts.h"

namespace vistrand {

TimeZoneState& TimeZones() { return ProcessPart<TimeZoneState>(); }

// Assigns into the existing object, so references obtained earlier see the reset values.
void ResetTimeZonesToProcessStart() { TimeZones() = TimeZoneState{}; }

}  // namespace vistrand
