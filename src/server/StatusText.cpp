#include "server/StatusText.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/FailureTrap.h"
#include "foundation/LogSwitches.h"
#include "server/ServerProcessState.h"

namespace vistrand {

namespace {

// The status box shows the latest lines only: every workstation message of
// debug mode passes through it, and it must not keep them all (nor an undo
// history of them) for the life of the process.
constexpr int kStatusLines = 500;
constexpr qsizetype kStatusLineCharacters = 512;

}  // namespace

void AppendStatusLine(QPlainTextEdit* box, const QString& message) {
  if (!box) Raise(QStringLiteral("Object variable not set: txtStatus"));
  if (box->maximumBlockCount() != kStatusLines) {
    box->setUndoRedoEnabled(false);
    box->setMaximumBlockCount(kStatusLines);
  }
  box->moveCursor(QTextCursor::End);
  box->insertPlainText(QStringLiteral("\r\n") + CurrentLocalTime().toString(QStringLiteral("HH:mm:ss")) +
                       QStringLiteral(" : ") + ShortSample(CaretEscaped(message), kStatusLineCharacters));
  box->moveCursor(QTextCursor::End);
}

void ShowStatusText(const QString& message) {
  Trap(QStringLiteral("Vistrand, ShowStatusText"), [&] {
    const auto window = DisplayWindowAt(ServerProcess().g_DVRCurrent);
    if (window) {
      if (Switches().DebugFlags & kDebugFlagShowWindow)
        AppendStatusLine(window->StatusBox(), message);
      else
        window->HideForm();
    }
    LogDebug(message, 0);
  });
}

}  // namespace vistrand
