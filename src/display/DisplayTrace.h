#pragma once

#include <QString>
#include <QStringView>

#include "display/DisplayWindowBase.h"
#include "foundation/Trace.h"

namespace vistrand {

// The level of the display window's trace lines.
inline constexpr int kDisplayTraceLevel = 8;

}  // namespace vistrand
