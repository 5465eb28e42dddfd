/*
 * Runs one configuration check from the command line and turns its outcome into an exit code. The
 * check works through the event loop: its line signal prints as it goes, and its finished signal
 * ends the loop with the number of faults. A wrong command line gives 2 before any check is made.
 */
#include "CheckCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "CommandUsage.h"
#include "host/ConfigurationCheck.h"

namespace vistrand::app {

int CheckCommand(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Validates a configuration file and tries its database, files and DVRs."));
  const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("The configuration file."),
                                  QStringLiteral("FILE"));
  const QCommandLineOption timeout(QStringLiteral("timeout"),
                                   QStringLiteral("Milliseconds to wait for each DVR (default 3000)."),
                                   QStringLiteral("MS"), QStringLiteral("3000"));
  const QCommandLineOption logIn(
      QStringLiteral("connect"),
      QStringLiteral("Log in to every DVR once, with a free login of its own, given back at once."));
  parser.addOptions({config, timeout, logIn});
  parser.addHelpOption();
  QTextStream err(stderr);
  // parse only reports an error, where process would end the program itself; the first list entry
  // stands for the program name.
  if (!parser.parse(QStringList{QStringLiteral("vistrand check")} + arguments)) {
    err << parser.errorText() << Qt::endl;
    return 2;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    QTextStream(stdout) << CommandHelp(parser, QStringLiteral("vistrand check"));
    return 0;
  }
  bool numeric = false;
  const int timeoutMs = parser.value(timeout).toInt(&numeric);
  // Tested after --help, so help works without --config. A timeout of 0, 600001 or "abc" is
  // refused.
  if (!parser.isSet(config) || !numeric || timeoutMs < 1 || timeoutMs > 600000) {
    err << "usage: vistrand check --config FILE [--timeout MS] [--connect]" << Qt::endl;
    return 2;
  }

  host::ConfigurationCheck check(parser.value(config), timeoutMs, parser.isSet(logIn));
  QTextStream out(stdout);
  QObject::connect(&check, &host::ConfigurationCheck::line,
                   [&out](const QString& text) { out << text << Qt::endl; });
  int exitCode = 0;
  // Capturing the local exitCode by reference holds because exec returns before this function
  // does.
  QObject::connect(&check, &host::ConfigurationCheck::finished, [&exitCode](int faults) {
    exitCode = faults == 0 ? 0 : 1;
    QCoreApplication::exit(exitCode);
  });
  // Queued so that start runs inside exec. Called directly, a check that finished at once would
  // call exit before the loop ran, and exec would then wait without end.
  QMetaObject::invokeMethod(&check, &host::ConfigurationCheck::start, Qt::QueuedConnection);
  QCoreApplication::exec();
  out << (exitCode == 0 ? "configuration is sound" : "configuration has faults") << Qt::endl;
  return exitCode;
}

}  // namespace vistrand::app
