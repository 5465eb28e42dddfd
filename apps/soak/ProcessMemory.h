#pragma once

#include <QtGlobal>

namespace vistrand::soak {

// The resident set of a process in kB (VmRSS of /proc/PID/status); -1 when it cannot be read.
qint64 ResidentKilobytes(qint64 pid);

}  // namespace vistrand::soak
