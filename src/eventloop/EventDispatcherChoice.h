#pragma once

#include "eventloop/EpollEventDispatcher.h"

namespace vistrand {

// Picks the main thread's event dispatcher from VISTRAND_EVENT_DISPATCHER:
// "epoll" / unset (EpollEventDispatcher, whose wake-up costs the same however
// many DVR links are watched), "qt" (Qt's own poll() dispatcher) or "glib"
// (Qt's default on this platform). Call it before the application object is
// made; an unknown name is reported on stderr and epoll used. platformEvents
// goes to the epoll dispatcher.
void ChooseEventDispatcher(EpollEventDispatcher::PlatformEvents platformEvents = nullptr);

}  // namespace vistrand
