// vistrand-window-snapshot: pictures of the display window that debug mode
// shows, one per grid of 1, 4, 9 and 16 panes, for the documentation.
//   vistrand-window-snapshot [FOLDER]     (default docs/images)
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "foundation/LogSwitches.h"
#include "foundation/ProcessParts.h"
#include "foundation/QtRuntimeFolder.h"
#include "widgets/WidgetScreen.h"
#include "window-snapshot/WindowSnapshot.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The logs of the run go to a folder of their own, and no message box waits for anyone.
  QTemporaryDir home;
  if (qEnvironmentVariableIsEmpty("VISTRAND_HOME")) qputenv("VISTRAND_HOME", home.path().toUtf8());
  vistrand::GiveQtARuntimeFolder();
  QApplication app(argc, argv);
  vistrand::ProcessParts process;
  vistrand::InstallWidgetScreen();
  vistrand::Switches().blnUnattended = true;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/images");
  QString error;
  const QStringList files = vistrand::WindowSnapshot().Render(folder, error);
  if (files.isEmpty()) {
    std::fprintf(stderr, "window-snapshot: %s\n", error.toUtf8().constData());
    return 1;
  }
  for (const QString& file : files) std::printf("%s\n", file.toUtf8().constData());
  return 0;
}
