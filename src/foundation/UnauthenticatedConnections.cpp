/*
 * Holds the process-wide count, whose cap is worked out once from the descriptor limit.
 */
#include "foundation/UnauthenticatedConnections.h"

#include <sys/resource.h>

#include <algorithm>

#include "foundation/ProcessParts.h"

namespace vistrand {

namespace {

// Half of the soft RLIMIT_NOFILE as the process object finds it.
struct ProcessUnauthenticatedConnections : UnauthenticatedConnections {
  ProcessUnauthenticatedConnections() : UnauthenticatedConnections(HalfTheDescriptorLimit()) {}
  static int HalfTheDescriptorLimit() {
    rlimit limit{};
    // With no usable limit the cap is 1 << 20, that is 1048576.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
    // The minimum is taken before the cast, so a huge limit cannot overflow int; a soft limit of
    // 1024 gives 512.
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 2, 1 << 20));
  }
};

}  // namespace

UnauthenticatedConnections& UnauthenticatedConnections::Process() {
  return ProcessPart<ProcessUnauthenticatedConnections>();
}

}  // namespace vistrand
