/*
 * Puts a prompt on the operator's screen from inside Trap, answering 0 when no screen is
 * installed.
 */
#include "foundation/MsgBoxSafe.h"

#include "foundation/Cursor.h"
#include "foundation/FailureTrap.h"
#include "foundation/LogSwitches.h"
#include "foundation/OperatorScreen.h"

namespace vistrand {

std::int16_t MsgBoxSafe(const QString& prompt, int buttons, const QString& title, const QString& text,
                        const QString& text2, const QString& /*helpFile*/, int /*helpContext*/) {
  return Trap(QStringLiteral(", MsgBoxSafe"), std::int16_t{0}, [&]() -> std::int16_t {
    // Tested first, so an unattended process touches neither cursor nor screen.
    if (Switches().blnUnattended) return 0;
    ShowNormalCursor();
    OperatorScreen* screen = InstalledOperatorScreen();
    if (!screen) return 0;
    // Prompt "Not saved", text "disk full" and text2 "Reason" give "Not saved", CR LF, "Reason
    // (disk full)"; without text, text2 is dropped too.
    const QString message =
        text.isEmpty() ? prompt
                       : prompt + QStringLiteral("\r\n") + text2 + QStringLiteral(" (") + text + u')';
    return screen->ShowMessage(buttons, title, message);
  });
}

}  // namespace vistrand
