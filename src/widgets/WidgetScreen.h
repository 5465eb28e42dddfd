#pragma once

#include "foundation/OperatorScreen.h"

namespace vistrand {

// The operator's screen made of Qt widgets: QMessageBox and the GUI
// application's override cursor. Shows nothing while the application object is
// no GUI application.
class WidgetScreen : public OperatorScreen {
 public:
  std::int16_t ShowMessage(int style, const QString& title, const QString& message) override;
  void SetOverrideCursor(bool busy) override;
};

// Puts a WidgetScreen in place for the core's message boxes and cursor; the
// programs and the test main call it once they made their application object.
void InstallWidgetScreen();

}  // namespace vistrand
