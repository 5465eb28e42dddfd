#pragma once

#include <cstdint>

namespace vistrand {

// RLIMIT_NOFILE. A process that holds a descriptor per DVR (the simulator, the
// load tool and what it starts) raises its soft limit to the hard one; the
// service's units set both with LimitNOFILE.
struct OpenFileLimit {
  std::int64_t soft = 0;  // -1: unlimited
  std::int64_t hard = 0;
};
// Raises the soft limit to the hard limit; the limits in force afterwards.
OpenFileLimit RaiseOpenFileLimit();

}  // namespace vistrand
