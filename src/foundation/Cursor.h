#pragma once

namespace vistrand {

// Screen-wide cursor on the operator's screen (foundation/OperatorScreen.h),
// then one round of event processing. Unattended or without a screen in place
// only the events are processed.
void ShowNormalCursor();
void ShowBusyCursor();

}  // namespace vistrand
