#include "foundation/Cursor.h"

#include <QCoreApplication>

#include "foundation/LogSwitches.h"
#include "foundation/OperatorScreen.h"

namespace vistrand {
namespace {

void SetOverride(bool busy) {
  if (!Switches().blnUnattended)
    if (OperatorScreen* screen = InstalledOperatorScreen()) screen->SetOverrideCursor(busy);
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

void ShowNormalCursor() { SetOverride(false); }
void ShowBusyCursor() { SetOverride(true); }

}  // namespace vistrand
