#include <gtest/gtest.h>

#include <QApplication>

#include "widgets/GuiEventDispatcher.h"
#include "widgets/WidgetScreen.h"

// Every suite runs inside one QApplication on the offscreen platform, like the
// unattended server, on the event dispatcher VISTRAND_EVENT_DISPATCHER names,
// with the widget screen in place as in the programs.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  vistrand::ChooseGuiEventDispatcher();
  QApplication app(argc, argv);
  vistrand::InstallWidgetScreen();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
