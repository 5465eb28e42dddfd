#pragma once

#include "foundation/LogSwitches.h"

namespace vistrand::fuzz {

// Before every input: unattended like the server, and a main log that swallows
// every entry, so that a run writes nowhere that matters.
inline void ResetSwitches() {
  auto& s = Switches();
  s.LogLevelMask = 0;
  s.DebugFlags = 0;
  s.blnUnattended = true;
  s.blnLogToServiceFile = false;
  s.LogFileLocationSet = true;
  s.LogFileLocation = QStringLiteral("/dev/null");
}

}  // namespace vistrand::fuzz
