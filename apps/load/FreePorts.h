#pragma once

#include <QtGlobal>

namespace vistrand::load {

// A port free on 127.0.0.1 now (the DVRs take it on their own addresses).
quint16 FreeLoopbackPort();
// The first of count consecutive ports free on 127.0.0.1 now, below the ports the kernel gives
// outgoing connections where there is room; raises a Failure when none is found.
quint16 FreePortRun(int count);

}  // namespace vistrand::load
