#include "load/DescriptorBudget.h"

#include <algorithm>

#include "foundation/OpenFileLimit.h"

namespace vistrand::load {

namespace {
constexpr qint64 kServiceOwn = 256;   // logs, databases, journal, status socket, D-Bus, Qt's own
constexpr qint64 kSimulatorOwn = 64;  // control port, standard streams, the event loop's
}  // namespace

DescriptorNeed DescriptorsFor(int dvrs) {
  return {3 * qint64(dvrs) + kServiceOwn, 2 * qint64(dvrs) + kSimulatorOwn};
}

std::optional<QString> RaiseDescriptorLimitFor(int dvrs) {
  const OpenFileLimit limit = RaiseOpenFileLimit();
  const DescriptorNeed need = DescriptorsFor(dvrs);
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
