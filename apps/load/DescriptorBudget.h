#pragma once

#include <QString>
#include <optional>

namespace vistrand::load {

// The descriptors a run at N DVRs needs in each process: the service holds a
// DVR link, a workstation listener and (during the burst) a workstation
// connection per DVR; the simulator a listener and the accepted link per DVR.
struct DescriptorNeed {
  qint64 service = 0;
  qint64 simulator = 0;
};
DescriptorNeed DescriptorsFor(int dvrs);

// Raises this process's soft RLIMIT_NOFILE to its hard limit (the service and
// the simulator inherit it) and returns why a run at N DVRs cannot fit, or
// nothing when it can.
std::optional<QString> RaiseDescriptorLimitFor(int dvrs);

}  // namespace vistrand::load
