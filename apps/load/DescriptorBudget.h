#pragma once

#include <QString>
#include <optional>

namespace vistrand::load {

// The descriptors a run at N DVRs needs in each process: the service holds a
// DVR link and a workstation listener per DVR, and during the burst a
// connection per watching workstation; the simulator a listener and the
// accepted link per DVR.
struct DescriptorNeed {
  qint64 service = 0;
  qint64 simulator = 0;
};
DescriptorNeed DescriptorsFor(int dvrs, int watched);

// Raises this process's soft RLIMIT_NOFILE to its hard limit (the service and
// the simulator inherit it) and returns why a run at N DVRs cannot fit, or
// nothing when it can.
std::optional<QString> RaiseDescriptorLimitFor(int dvrs);

// How many DVRs a workstation watches during the burst: every DVR when their
// connections fit beside the links and listeners, else as many as fit. The
// host events of the others are counted in the service's host event log.
int WatchableDvrs(int dvrs);

}  // namespace vistrand::load
