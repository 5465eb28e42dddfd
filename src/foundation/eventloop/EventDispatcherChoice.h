#pragma once

#include "foundation/eventloop/EpollEventDispatcher.h"

namespace vistrand {

// Picks the main thread's event dispatcher from VISTRAND_EVENT_DISPATCHER:
// "epoll" (EpollEventDispatcher), "qt" (Qt's own poll() dispatcher) or
// "glib" / unset (Qt's default on this platform, GLib). Call it before the
// application object is made; an unknown name is reported on stderr and the
// default kept. platformEvents goes to the epoll dispatcher.
void ChooseEventDispatcher(EpollEventDispatcher::PlatformEvents platformEvents = nullptr);

}  // namespace vistrand
