/*
 * Reaches the process's shared switches and resets them in place, keeping references valid.
 */
#include "foundation/LogSwitches.h"

#include "foundation/ProcessParts.h"

namespace vistrand {

LogSwitches& Switches() { return ProcessPart<LogSwitches>(); }

void ResetSwitchesToProcessStart() { Switches() = LogSwitches{}; }

}  // namespace vistrand
