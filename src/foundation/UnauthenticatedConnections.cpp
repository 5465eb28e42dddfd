#include "foundation/UnauthenticatedConnections.h"

#include <sys/resource.h>

#include <algorithm>

namespace vistrand {

UnauthenticatedConnections& UnauthenticatedConnections::Process() {
  static UnauthenticatedConnections process([] {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 2, 1 << 20));
  }());
  return process;
}

}  // namespace vistrand
