#pragma once

#include <QTextStream>

#include "host/HostSession.h"

namespace vistrand::host {

// `vistrand run --demo`: the built-in host on the embedded default against a
// simulated DVR on loopback, with every host event, every event record sent
// to the workstations and every alarm row shown on the console as it happens.
// workstationPort 0 takes a free one. Returns the exit status.
int RunDemo(quint16 workstationPort, const RunOptions& options, QTextStream& out, QTextStream& err);

}  // namespace vistrand::host
