#pragma once

namespace vistrand {

// Picks the event dispatcher as ChooseEventDispatcher does, the epoll one
// handing the GUI application's window-system events on. The programs and the
// test main call it before they make their application object.
void ChooseGuiEventDispatcher();

}  // namespace vistrand
