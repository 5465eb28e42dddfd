/*
 * Lifts the soft descriptor limit to the hard one and reports both as plain numbers.
 */
#include "foundation/OpenFileLimit.h"

#include <sys/resource.h>

namespace vistrand {
namespace {
std::int64_t Value(rlim_t limit) { return limit == RLIM_INFINITY ? -1 : static_cast<std::int64_t>(limit); }
}  // namespace

OpenFileLimit RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return {};
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // A refused raise leaves limit as first read, so the result still gives the limits in force.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return {Value(limit.rlim_cur), Value(limit.rlim_max)};
}

}  // namespace vistrand
