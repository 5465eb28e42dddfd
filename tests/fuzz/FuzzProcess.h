#pragma once

#include <cstdio>
#include <cstdlib>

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

// Stops the run when a promise of the code under test is broken, saying which
// (libFuzzer keeps the input that broke it).
inline void Require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

}  // namespace vistrand::fuzz
