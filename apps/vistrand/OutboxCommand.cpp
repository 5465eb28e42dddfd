/*
 * Decides who carries out an outbox action: the service that holds the program folder's lock, or
 * this process working on the journal file itself. Both routes get the same arguments and output
 * stream, and the exceptions they throw are turned into exit codes here.
 */
#include "OutboxCommand.h"

#include <QTextStream>

#include "CommandUsage.h"
#include "foundation/FailureTrap.h"
#include "foundation/ProgramFolder.h"
#include "foundation/ProgramFolderLock.h"
#include "foundation/ToolCommandLine.h"
#include "host/OutboxActions.h"
#include "host/watch/OutboxControlServer.h"

namespace vistrand::app {
namespace {

QString Usage() {
  return UsageText({QStringLiteral("vistrand db outbox list [--waiting] [--journal FILE]"),
                    QStringLiteral("vistrand db outbox retry SEQUENCE|--all [--journal FILE]"),
                    QStringLiteral("vistrand db outbox drop SEQUENCE|--all [--journal FILE]"),
                    QStringLiteral("vistrand db outbox backup FILE [--journal FILE]")});
}

}  // namespace

int OutboxCommand(const QStringList& arguments) {
  QTextStream err(stderr);
  if (AsksForHelp(arguments)) {
    QTextStream(stdout) << Usage();
    return 0;
  }
  try {
    // While a service owns the folder it is asked: list, retry and drop act on its own view.
    QTextStream out(stdout);
    const std::optional<pid_t> service = ProgramFolderLockHolder(ProgramFolder());
    // A journal named on the command line is opened directly even while a service runs. The lock
    // holder's process ID goes along with the request to the service.
    if (service && !arguments.contains(QStringLiteral("--journal")))
      return host::AskServiceForOutboxAction(arguments, *service, out, err);
    return host::RunOutboxAction(arguments, out, host::OutboxActionPlace::OnTheFile);
  } catch (const host::OutboxUsageError&) {
    // A wrong command line has its own exception type, so it gets the usage and kExitUsage, while
    // another Failure gives its description and 1.
    err << Usage();
    return kExitUsage;
  } catch (const Failure& failure) {
    err << "vistrand db outbox: " << failure.description() << Qt::endl;
    return 1;
  }
}

}  // namespace vistrand::app
