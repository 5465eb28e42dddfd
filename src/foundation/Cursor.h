#pragma once

namespace vistrand {

// Screen-wide cursor for the GUI application, then one round of event
// processing. Unattended or without a GUI application only the events are processed.
void ShowNormalCursor();
void ShowBusyCursor();

}  // namespace vistrand
