#include "foundation/Cursor.h"

#include <QCoreApplication>

#include "foundation/LogSwitches.h"
#include "foundation/OperatorScreen.h"

namespace vistrand {
namespace {

// The round of events a cursor change runs may run handlers that change the
// cursor again; those do not start a round of their own inside it. Thousands
// of DVRs closing at once would otherwise nest one round per waiting answer
// until the stack ran out.
bool eventsRunning = false;

void SetOverride(bool busy) {
  if (!Switches().blnUnattended)
    if (OperatorScreen* screen = InstalledOperatorScreen()) screen->SetOverrideCursor(busy);
  if (!QCoreApplication::instance() || eventsRunning) return;
  eventsRunning = true;
  QCoreApplication::processEvents();
  eventsRunning = false;
}

}  // namespace

void ShowNormalCursor() { SetOverride(false); }
void ShowBusyCursor() { SetOverride(true); }

}  // namespace vistrand
