/*
 * Estimates the descriptors of the service and the simulator from the DVR count and compares them
 * with the open-file limit once that has been raised.
 */
#include "load/DescriptorBudget.h"

#include <algorithm>

#include "foundation/OpenFileLimit.h"

namespace vistrand::load {

namespace {
constexpr qint64 kServiceOwn = 256;   // logs, databases, journal, status socket, D-Bus, Qt's own
constexpr qint64 kSimulatorOwn = 64;  // control port, standard streams, the event loop's
}  // namespace

DescriptorNeed DescriptorsFor(int dvrs, int watched) {
  // 1,000 DVRs with 1 watched need 2,257 in the service and 2,064 in the simulator.
  return {2 * qint64(dvrs) + watched + kServiceOwn, 2 * qint64(dvrs) + kSimulatorOwn};
}

int WatchableDvrs(int dvrs) {
  const OpenFileLimit limit = RaiseOpenFileLimit();
  if (limit.soft < 0) return dvrs;
  const qint64 spare = limit.soft - DescriptorsFor(dvrs, 0).service;
  // With a limit of 4,096, 1,900 DVRs take 4,056 and leave 40 to watch. dvrs must be at least 1,
  // because clamp needs its bounds in order.
  return int(std::clamp<qint64>(spare, 1, dvrs));
}

std::optional<QString> RaiseDescriptorLimitFor(int dvrs) {
  const OpenFileLimit limit = RaiseOpenFileLimit();
  const DescriptorNeed need = DescriptorsFor(dvrs, 1);
  if (limit.soft < 0 || limit.soft >= std::max(need.service, need.simulator)) return std::nullopt;
  return QStringLiteral(
             "%1 DVRs need about %2 descriptors in the service and %3 in the simulator; RLIMIT_NOFILE is %4 "
             "(hard %5): raise the hard limit (LimitNOFILE, limits.conf)")
      .arg(dvrs)
      .arg(need.service)
      .arg(need.simulator)
      .arg(limit.soft)
      .arg(limit.hard < 0 ? QStringLiteral("unlimited") : QString::number(limit.hard));
}

}  // namespace vistrand::load
