/*
 * Turns the command line into one filter, one log path and one line printer, and hands all three
 * to a history reader. With --follow the same three then go to a follower that runs in the event
 * loop. A wrong command line ends with 2 before any history is read, and --audit switches both the
 * path and the reader.
 */
#include "EventsCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "CommandUsage.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "host/AuditHistory.h"
#include "host/HostEventHistory.h"
#include "host/HostEventLog.h"

namespace vistrand::app {

int EventsCommand(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Shows the event history: every host call and every event record sent to the "
                     "workstations, one line each with its DVR."));
  const QCommandLineOption follow(QStringLiteral("follow"), QStringLiteral("Go on showing new events."));
  const QCommandLineOption since(
      QStringLiteral("since"),
      QStringLiteral(
          "Only events from this local time on (2027-01-02 10:30) or this span back (15m, 2h, 7d)."),
      QStringLiteral("TIME"));
  const QCommandLineOption dvr(QStringLiteral("dvr"),
                               QStringLiteral("Only the events of this server object ID (1-0-9001)."),
                               QStringLiteral("ID"));
  const QCommandLineOption audit(
      QStringLiteral("audit"),
      QStringLiteral("The audit trail instead (Audit.log): every workstation command that changes something, "
                     "with who sent it and how it ended."));
  parser.addOptions({follow, since, dvr, audit});
  parser.addHelpOption();
  QTextStream out(stdout), err(stderr);
  // Returns the exit code as well as printing, so that a faulty branch can end with a single
  // return.
  const auto usage = [&err] {
    err << "usage: vistrand events [--audit] [--follow] [--since TIME] [--dvr ID]" << Qt::endl;
    return 2;
  };
  // parse() skips the first list element as the program name; without the one put in front, the
  // first real argument would be lost. Unlike process(), it reports an error to the caller instead
  // of ending the process.
  if (!parser.parse(QStringList{QStringLiteral("vistrand events")} + arguments)) {
    err << parser.errorText() << Qt::endl;
    return usage();
  }
  if (parser.isSet(QStringLiteral("help"))) {
    out << CommandHelp(parser, QStringLiteral("vistrand events"));
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) return usage();
  host::HostEventFilter filter;
  filter.dvr = parser.value(dvr);
  filter.audit = parser.isSet(audit);
  if (parser.isSet(since)) {
    // The current time goes in because a span counts back from it: at 10:30, "2h" means 08:30.
    // Text in neither form gives no value and is refused below.
    const auto when = host::ParseSince(parser.value(since), CurrentLocalTime());
    if (!when) {
      err << "vistrand events: --since \"" << parser.value(since)
          << "\" is neither a local time (2027-01-02 10:30) nor a span (15m, 2h, 7d)" << Qt::endl;
      return 2;
    }
    filter.since = *when;
  }
  // Qt::endl flushes after each line, so followed events show up at once even when the output is a
  // pipe.
  const host::HostEventLineSink print = [&out](const QString& line) { out << line << Qt::endl; };
  const QString path = filter.audit ? AuditLogPath() : host::DefaultHostEventLogPath();
  if (filter.audit)
    host::ReadHistoryFiles(host::AuditHistoryFiles(path), filter, print);
  else
    host::ReadHostEventHistory(path, filter, print);
  if (!parser.isSet(follow)) return 0;
  // Made only after the stored history has been printed. It is a local of this function, so it
  // lives exactly as long as the event loop below runs.
  host::HostEventFollower follower(path, filter, print);
  follower.start();
  return QCoreApplication::exec();
}

}  // namespace vistrand::app
