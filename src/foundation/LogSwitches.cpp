#include "foundation/LogSwitches.h"

namespace vistrand {

LogSwitches& Switches() {
  static LogSwitches switches;
  return switches;
}

void ResetSwitchesToProcessStart() { Switches() = LogSwitches{}; }

}  // namespace vistrand
