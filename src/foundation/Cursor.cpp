#include "foundation/Cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include "foundation/LogSwitches.h"

namespace vistrand {
namespace {

void SetOverride(bool busy) {
  if (!Switches().blnUnattended && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    if (busy) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

void ShowNormalCursor() { SetOverride(false); }
void ShowBusyCursor() { SetOverride(true); }

}  // namespace vistrand
