#include "widgets/GuiEventDispatcher.h"

#include <qpa/qwindowsysteminterface.h>

#include <QGuiApplication>

#include "eventloop/EventDispatcherChoice.h"

namespace vistrand {
namespace {

// Each queued platform event wakes the dispatcher as a posted event does.
bool SendWindowSystemEvents(QEventLoop::ProcessEventsFlags flags) {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
         QWindowSystemInterface::sendWindowSystemEvents(flags);
}

}  // namespace

void ChooseGuiEventDispatcher() { ChooseEventDispatcher(&SendWindowSystemEvents); }

}  // namespace vistrand
