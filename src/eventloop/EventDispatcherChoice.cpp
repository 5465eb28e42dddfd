/*
 * Maps an environment variable to a dispatcher; unset and empty both read as an empty name and
 * give epoll.
 */
#include "eventloop/EventDispatcherChoice.h"

#include <QCoreApplication>
#include <cstdio>

namespace vistrand {

void ChooseEventDispatcher(EpollEventDispatcher::PlatformEvents platformEvents) {
  const QByteArray name = qgetenv("VISTRAND_EVENT_DISPATCHER");
  if (name == "glib") return;  // Qt's default on this platform
  if (name == "qt") {
    // Qt reads this when it creates its own dispatcher, so it must be set beforehand.
    qputenv("QT_NO_GLIB", "1");
    return;
  }
  if (!name.isEmpty() && name != "epoll")
    std::fprintf(stderr, "VISTRAND_EVENT_DISPATCHER=%s is not epoll, qt or glib; epoll is used\n",
                 name.constData());
  QCoreApplication::setEventDispatcher(new EpollEventDispatcher(platformEvents));
}

}  // namespace vistrand
