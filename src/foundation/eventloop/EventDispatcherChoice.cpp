/*
 * Applies the dispatcher named in the environment, either by installing an object or by setting a
 * variable Qt reads later.
 */
#include "foundation/eventloop/EventDispatcherChoice.h"

#include <QCoreApplication>
#include <cstdio>

namespace vistrand {

void ChooseEventDispatcher(EpollEventDispatcher::PlatformEvents platformEvents) {
  const QByteArray name = qgetenv("VISTRAND_EVENT_DISPATCHER");
  if (name.isEmpty() || name == "glib") return;
  if (name == "epoll") {
    QCoreApplication::setEventDispatcher(new EpollEventDispatcher(platformEvents));
  } else if (name == "qt") {
    // Qt looks at this variable when it creates its own dispatcher, so it must be set before then.
    qputenv("QT_NO_GLIB", "1");
  } else {
    std::fprintf(stderr,
                 "VISTRAND_EVENT_DISPATCHER=%s is not epoll, qt or glib; the default dispatcher is used\n",
                 name.constData());
  }
}

}  // namespace vistrand
