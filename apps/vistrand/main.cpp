/*
 * Prepares the process, creates the application object and hands the remaining arguments to the
 * command named by the first one. Settings that Qt reads at its start are made before QApplication
 * exists. The exit code of a command, or of a wrong command line, goes through process.End().
 */
#include <QApplication>
#include <QTextStream>

#include "CheckCommand.h"
#include "CommandUsage.h"
#include "DbCommand.h"
#include "DbusCommand.h"
#include "EventsCommand.h"
#include "KeyCommand.h"
#include "RunCommand.h"
#include "StatusCommand.h"
#include "foundation/FileModes.h"
#include "foundation/QtRuntimeFolder.h"
#include "foundation/ToolCommandLine.h"
#include "server/VistrandProcess.h"
#include "widgets/GuiEventDispatcher.h"
#include "widgets/WidgetScreen.h"

namespace {

// The display windows are widgets; a service has no screen to show them on.
void UseOffscreenWithoutDisplay() {
  // An unset variable and an empty one count alike, and a platform the user has chosen is kept.
  // QApplication picks its platform plugin when constructed, so this has to run earlier.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Every command, for --help (standard output) and a wrong command line (standard error).
QString ProgramUsage() {
  QStringList lines{
      QStringLiteral("vistrand run --config FILE [--for SECONDS] [--events-stdout]"),
      QStringLiteral("vistrand run --demo [--port N] [--for SECONDS] [--events-stdout]"),
      QStringLiteral("vistrand check --config FILE [--timeout MS] [--connect]"),
      QStringLiteral("vistrand status [--json]"),
      QStringLiteral("vistrand events [--audit] [--follow] [--since TIME] [--dvr ID]"),
      QStringLiteral("vistrand dbus [--session | --system] [--config FILE]"),
      QStringLiteral("vistrand key create [PATH]"),
  };
  // The db command supplies its own lines, so its usage is kept in one place.
  lines += vistrand::app::DbUsageLines();
  lines << QStringLiteral("vistrand --help | --version");
  return vistrand::app::UsageText(lines) +
         QStringLiteral(
             "\n\"vistrand COMMAND --help\" describes a command's options; man vistrand tells "
             "the rest.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first so that the umask already holds for whatever files the later steps create.
  vistrand::NarrowProcessUmask();
  UseOffscreenWithoutDisplay();
  vistrand::GiveQtARuntimeFolder();
  vistrand::ChooseGuiEventDispatcher();
  // The command line is the program's alone: Qt would take "--session" (and the word after it), "-platform"
  // and others for itself.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Qt is told of argv[0] alone: for `vistrand dbus --session` it sees one argument, while
  // arguments holds "dbus" and "--session". QApplication keeps a reference to this count, so the
  // variable must outlive app and is declared before it.
  int qtArgumentCount = 1;
  QApplication app(qtArgumentCount, argv);
  // Everything process-wide; it goes before the application object, windows, sockets and connections in
  // order.
  vistrand::VistrandProcess process;
  vistrand::InstallWidgetScreen();
  const QStringList& args = arguments;
  // Without arguments value(0) is an empty text, which matches no command and reaches the last
  // branch as "no command given".
  const QString command = args.value(0);
  if (command == QStringLiteral("--version")) {
    QTextStream(stdout) << vistrand::VersionLine(QStringLiteral("vistrand")) << Qt::endl;
    return 0;
  }
  if (command == QStringLiteral("--help") || command == QStringLiteral("-h") ||
      command == QStringLiteral("help")) {
    QTextStream(stdout) << ProgramUsage();
    return 0;
  }
  int exitCode = 0;
  if (command == QStringLiteral("run"))
    exitCode = vistrand::app::RunCommand(args.mid(1));
  else if (command == QStringLiteral("check"))
    exitCode = vistrand::app::CheckCommand(args.mid(1));
  else if (command == QStringLiteral("status"))
    exitCode = vistrand::app::StatusCommand(args.mid(1));
  else if (command == QStringLiteral("events"))
    exitCode = vistrand::app::EventsCommand(args.mid(1));
  else if (command == QStringLiteral("dbus"))
    exitCode = vistrand::app::DbusCommand(args.mid(1));
  else if (command == QStringLiteral("db"))
    exitCode = vistrand::app::DbCommand(args.mid(1));
  else if (command == QStringLiteral("key"))
    exitCode = vistrand::app::KeyCommand(args.mid(1));
  else {
    // The stream lives in this block only, so its destructor writes out the buffered text before
    // process.End() runs.
    QTextStream err(stderr);
    if (command.isEmpty())
      err << "vistrand: no command given\n";
    else
      err << "vistrand: unknown command " << command << '\n';
    err << ProgramUsage();
    exitCode = vistrand::kExitUsage;
  }
  return process.End(exitCode);
}
