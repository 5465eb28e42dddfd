#pragma once

#include <QtGlobal>

namespace vistrand::ws {

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
quint16 FreeLoopbackPort();

}  // namespace vistrand::ws
