#include "server/StatusText.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/LogSwitches.h"
#include "server/ServerProcessState.h"

namespace vistrand {

void AppendStatusLine(QPlainTextEdit* box, const QString& message) {
  if (!box) Raise(QStringLiteral("Object variable not set: txtStatus"));
  box->moveCursor(QTextCursor::End);
  box->insertPlainText(QStringLiteral("\r\n") + CurrentLocalTime().toString(QStringLiteral("HH:mm:ss")) +
                       QStringLiteral(" : ") + message);
  box->moveCursor(QTextCursor::End);
}

void ShowStatusText(const QString& message) {
  Trap(QStringLiteral("Vistrand, ShowStatusText"), [&] {
    const auto window = DisplayWindowAt(ServerProcess().g_DVRCurrent);
    if (window) {
      if (Switches().DebugFlags & kDebugFlagShowWindow)
        AppendStatusLine(window->txtStatus, message);
      else
        window->HideForm();
    }
    LogDebug(message, 0);
  });
}

}  // namespace vistrand
