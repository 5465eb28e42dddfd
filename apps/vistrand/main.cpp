#include <QApplication>
#include <QTextStream>

#include "CheckCommand.h"
#include "DbCommand.h"
#include "DbusCommand.h"
#include "KeyCommand.h"
#include "RunCommand.h"
#include "StatusCommand.h"
#include "foundation/FileModes.h"
#include "foundation/VistrandVersion.h"
#include "server/VistrandProcess.h"
#include "widgets/GuiEventDispatcher.h"
#include "widgets/WidgetScreen.h"

namespace {

// The display windows are widgets; a service has no screen to show them on.
void UseOffscreenWithoutDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

int Usage() {
  QTextStream(stderr)
      << "usage: vistrand --version\n"
         "       vistrand run --demo [--port N] [--for SECONDS] [--events-stdout]\n"
         "       vistrand run --config FILE [--for SECONDS] [--events-stdout]\n"
         "       vistrand check --config FILE [--timeout MS]\n"
         "       vistrand status [--json]\n"
         "       vistrand dbus [--session | --system] [--config FILE]\n"
         "       vistrand db init|add-dvr|add-camera|add-user|release-user|list CONNECTION ...\n"
         "       vistrand key create [PATH]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vistrand::NarrowProcessUmask();
  UseOffscreenWithoutDisplay();
  vistrand::ChooseGuiEventDispatcher();
  QApplication app(argc, argv);
  vistrand::InstallWidgetScreen();
  const QStringList args = app.arguments().mid(1);
  const QString command = args.value(0);
  if (command == QStringLiteral("--version")) {
    QTextStream(stdout) << "vistrand " << vistrand::kVersion << Qt::endl;
    return 0;
  }
  int exitCode = 0;
  if (command == QStringLiteral("run"))
    exitCode = vistrand::app::RunCommand(args.mid(1));
  else if (command == QStringLiteral("check"))
    exitCode = vistrand::app::CheckCommand(args.mid(1));
  else if (command == QStringLiteral("status"))
    exitCode = vistrand::app::StatusCommand(args.mid(1));
  else if (command == QStringLiteral("dbus"))
    exitCode = vistrand::app::DbusCommand(args.mid(1));
  else if (command == QStringLiteral("db"))
    exitCode = vistrand::app::DbCommand(args.mid(1));
  else if (command == QStringLiteral("key"))
    exitCode = vistrand::app::KeyCommand(args.mid(1));
  else
    exitCode = Usage();
  // Windows, sockets and connections close here, in order, while the application object exists.
  vistrand::Process().Teardown();
  return exitCode;
}
