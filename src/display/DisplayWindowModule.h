#pragma once

#include <QString>

namespace vistrand {

// The module text that opens the log lines of the display window. The window,
// its pane table and its queues live in different subsystems and all write
// as the window.
inline const QString kDisplayWindowModule = QStringLiteral("Tarsen, frmDisplayTemplate");

}  // namespace vistrand
