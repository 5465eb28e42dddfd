#include "foundation/Cursor.h"

#include <QCoreApplication>

#include "foundation/LogSwitches.h"
#include "foundation/OperatorScreen.h"
#include "foundation/ProcessParts.h"

namespace vistrand {
namespace {

// The round of events a cursor change runs may run handlers that change the
// cursor again; those do not start a round of their own inside it. Thousands
// of DVRs closing at once would otherwise nest one round per waiting answer
// until the stack ran out.
// Without a process object (an error said as the program ends) there is no screen and no round.
void SetOverride(bool busy) {
  if (!ProcessParts::Current()) return;
  if (!Switches().blnUnattended)
    if (OperatorScreen* screen = InstalledOperatorScreen()) screen->SetOverrideCursor(busy);
  if (!QCoreApplication::instance()) return;
  OperatorScreenHook& hook = ProcessPart<OperatorScreenHook>();
  if (hook.cursorRoundRunning) return;
  hook.cursorRoundRunning = true;
  QCoreApplication::processEvents();
  hook.cursorRoundRunning = false;
}

}  // namespace

void ShowNormalCursor() { SetOverride(false); }
void ShowBusyCursor() { SetOverride(true); }

}  // namespace vistrand
