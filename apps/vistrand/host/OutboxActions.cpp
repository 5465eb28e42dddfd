/*
 * Carries out the outbox commands list, backup, retry and drop on an alarm-row journal.
 * RunOutboxAction() parses the arguments, settles which journal is meant and then runs one action,
 * throwing OutboxUsageError for a combination it does not accept. Listing and backup open the
 * journal for reading, while retry and drop open it for change. The same code serves the command
 * line and the running service, which differ in the journal option and in some of the output.
 */
#include "host/OutboxActions.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <QFileInfo>

#include "foundation/FailureTrap.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "watch/SiteWatch.h"

namespace vistrand::host {
namespace {

// Outside text on one line of the listing: control characters shown as \xNN.
QString Printable(const QString& text) {
  // A line feed becomes \x0a, so a value from outside cannot start a line of its own in the
  // listing.
  QString shown;
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else
      shown += c;
  }
  return shown;
}

QString ParametersText(const ProcedureParameters& parameters) {
  QStringList pairs;
  for (const auto& [name, value] : parameters) pairs << name + u'=' + Printable(value);
  return pairs.join(QStringLiteral(", "));
}

// Pages through the rows, 1000 at a time, so that a long queue is not held in memory at once. The
// last sequence of a page is where the next one starts, and an empty page ends the loop: 2500 rows
// take pages of 1000, 1000 and 500, then an empty one.
void ListWaiting(OutboxJournal& journal, QTextStream& out) {
  std::int64_t after = 0;
  for (;;) {
    const std::vector<OutboxEntry> entries = journal.Waiting(1000, after);
    if (entries.empty()) return;
    for (const OutboxEntry& entry : entries) {
      out << "waiting " << entry.sequence << ": queued " << entry.queuedAt.toString(Qt::ISODate) << Qt::endl;
      out << "  " << entry.procedure << " @CmdIndex=" << entry.cmdIndex << ", "
          << ParametersText(entry.parameters) << Qt::endl;
    }
    after = entries.back().sequence;
  }
}

// Dead letters are listed in full; waiting rows are just counted unless asked for, since there may
// be many.
void List(OutboxJournal& journal, bool waiting, QTextStream& out) {
  const OutboxJournal::Summary summary = journal.Summarize();
  out << "journal " << journal.Path() << ": " << summary.waiting << " rows waiting";
  if (summary.waiting > 0) out << " (oldest queued " << summary.oldestQueuedAt.toString(Qt::ISODate) << ")";
  out << ", " << summary.deadLetters << " dead letters" << Qt::endl;
  for (const OutboxDeadLetter& letter : journal.DeadLetters()) {
    out << "dead letter " << letter.entry.sequence << ": queued "
        << letter.entry.queuedAt.toString(Qt::ISODate) << ", set aside "
        << letter.setAsideAt.toString(Qt::ISODate) << ", refused " << letter.errorNumber << " "
        << Printable(letter.error) << Qt::endl;
    out << "  " << letter.entry.procedure << " @CmdIndex=" << letter.entry.cmdIndex << ", "
        << ParametersText(letter.entry.parameters) << Qt::endl;
  }
  if (waiting) ListWaiting(journal, out);
}

}  // namespace

int RunOutboxAction(const QStringList& arguments, QTextStream& out, OutboxActionPlace place) {
  QCommandLineParser parser;
  const QCommandLineOption journalOption(QStringLiteral("journal"), QStringLiteral("journal"),
                                         QStringLiteral("FILE"));
  const QCommandLineOption allOption(QStringLiteral("all"), QStringLiteral("all"));
  const QCommandLineOption waitingOption(QStringLiteral("waiting"), QStringLiteral("waiting"));
  parser.addOption(journalOption);
  parser.addOption(allOption);
  parser.addOption(waitingOption);
  // Uses parse() rather than process(), which would end the whole program on a bad option, and
  // this code also runs inside the service.
  if (!parser.parse(QStringList{QStringLiteral("vistrand db outbox")} + arguments)) throw OutboxUsageError{};
  // The service acts on its own journal only.
  const bool inService = place == OutboxActionPlace::InTheService;
  if (inService && parser.isSet(journalOption)) throw OutboxUsageError{};
  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) throw OutboxUsageError{};
  const QString action = positional.first();
  const QString path =
      parser.isSet(journalOption) ? parser.value(journalOption) : OutboxJournal::DefaultPath();
  if (action == QStringLiteral("list")) {
    if (positional.size() != 1 || parser.isSet(allOption)) throw OutboxUsageError{};
    // Read only: a copy or a journal set aside as corrupt is shown as it stands.
    List(*OutboxJournal::OpenToRead(path), parser.isSet(waitingOption), out);
    // These figures live in the process and not in the journal, so they mean something just when
    // the service itself answers.
    if (inService)
      out << "the service (process " << ::getpid() << "): journal " << Watch().JournalState() << ", "
          << Watch().alarmRowsNotDurable.Value() << " rows held in memory, " << Watch().alarmRowsLost.Value()
          << " rows lost" << Qt::endl;
    return 0;
  }
  // From here on the action is not list, and --waiting belongs to list alone.
  if (parser.isSet(waitingOption)) throw OutboxUsageError{};
  if (action == QStringLiteral("backup")) {
    if (positional.size() != 2 || parser.isSet(allOption)) throw OutboxUsageError{};
    // Made absolute so that the output names the full place of the copy, whatever the working
    // directory.
    const QString copy = QFileInfo(positional[1]).absoluteFilePath();
    const std::unique_ptr<OutboxJournal> journal = OutboxJournal::OpenToRead(path);
    journal->BackUpTo(copy);
    // The counts come from opening the copy, not the source, so they show what actually arrived
    // and that the copy can be read.
    const OutboxJournal::Summary summary = OutboxJournal::OpenToRead(copy)->Summarize();
    out << "journal " << path << " copied to " << copy << ": " << summary.waiting << " rows waiting, "
        << summary.deadLetters << " dead letters" << Qt::endl;
    return 0;
  }
  if (action != QStringLiteral("retry") && action != QStringLiteral("drop")) throw OutboxUsageError{};
  // One dead letter by its sequence, or all of them: never none by accident.
  std::optional<std::int64_t> sequence;
  // Exactly one of the two must be given: "retry" alone and "retry 7 --all" are both refused here,
  // while "retry 7" and "retry --all" pass.
  if (parser.isSet(allOption) == (positional.size() == 2)) throw OutboxUsageError{};
  if (positional.size() == 2) {
    bool ok = false;
    sequence = positional[1].toLongLong(&ok);
    // Text that is not a number, and 0, are usage errors and never reach the journal.
    if (!ok || *sequence <= 0) throw OutboxUsageError{};
  } else if (positional.size() != 1) {
    // Catches --all together with two or more further words, which the comparison above lets
    // through.
    throw OutboxUsageError{};
  }
  OutboxJournal journal(path);
  // An empty sequence stands for all dead letters, which after the checks above can come from
  // --all alone.
  const int handled = action == QStringLiteral("retry") ? journal.Retry(sequence) : journal.Drop(sequence);
  // A named letter that does not exist is an error, whereas --all on a journal without dead
  // letters simply reports 0.
  if (sequence && handled == 0) Raise(QStringLiteral("no dead letter %1 in %2").arg(*sequence).arg(path));
  if (action == QStringLiteral("retry"))
    out << handled
        << (inService ? " dead letters back in the outbox; the service delivers them now"
                      : " dead letters back in the outbox; a service started on this journal delivers them")
        << Qt::endl;
  else
    out << handled << " dead letters dropped" << Qt::endl;
  return 0;
}

}  // namespace vistrand::host
