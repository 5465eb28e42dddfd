#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace vistrand {

// The operator's screen as the core sees it: the message box and the
// screen-wide cursor. The core links no widgets; a program with a GUI
// application puts the widget helpers' screen in place (InstallWidgetScreen,
// src/widgets) before it runs anything. Without one nothing is shown, as when
// the process runs unattended.
class OperatorScreen {
 public:
  virtual ~OperatorScreen() = default;
  // A modal message box in one of the kMsgBox styles; the answer is the button
  // pressed, 0 when none could be shown.
  virtual std::int16_t ShowMessage(int style, const QString& title, const QString& message) = 0;
  // The wait cursor over the whole application, or the default one again.
  virtual void SetOverrideCursor(bool busy) = 0;
};

// The screen in place, a part of the process object.
struct OperatorScreenHook {
  std::unique_ptr<OperatorScreen> installed;
  // A cursor change runs a round of events; one inside that round runs none of its own.
  bool cursorRoundRunning = false;
};

// Replaces the screen in place (null: none).
void InstallOperatorScreen(std::unique_ptr<OperatorScreen> screen);
// The screen in place, or null.
OperatorScreen* InstalledOperatorScreen();

}  // namespace vistrand
