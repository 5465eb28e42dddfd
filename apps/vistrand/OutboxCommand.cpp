#include "OutboxCommand.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#include "CommandUsage.h"
#include "foundation/FailureTrap.h"
#include "foundation/ToolCommandLine.h"
#include "foundation/database/OutboxJournal.h"

namespace vistrand::app {
namespace {

QString Usage() {
  return UsageText({QStringLiteral("vistrand db outbox list [--journal FILE]"),
                    QStringLiteral("vistrand db outbox retry SEQUENCE|--all [--journal FILE]"),
                    QStringLiteral("vistrand db outbox drop SEQUENCE|--all [--journal FILE]")});
}

struct UsageError {};

// Outside text on one line of the listing: control characters shown as \xNN.
QString Printable(const QString& text) {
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

int Run(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption journalOption(QStringLiteral("journal"), QStringLiteral("journal"),
                                         QStringLiteral("FILE"));
  const QCommandLineOption allOption(QStringLiteral("all"), QStringLiteral("all"));
  const QCommandLineOption waitingOption(QStringLiteral("waiting"), QStringLiteral("waiting"));
  parser.addOption(journalOption);
  parser.addOption(allOption);
  parser.addOption(waitingOption);
  if (!parser.parse(QStringList{QStringLiteral("vistrand db outbox")} + arguments)) throw UsageError{};
  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) throw UsageError{};
  const QString action = positional.first();
  const QString path =
      parser.isSet(journalOption) ? parser.value(journalOption) : OutboxJournal::DefaultPath();
  QTextStream out(stdout);
  if (action == QStringLiteral("list")) {
    if (positional.size() != 1 || parser.isSet(allOption)) throw UsageError{};
    // Read only: a copy or a journal set aside as corrupt is shown as it stands.
    List(*OutboxJournal::OpenToRead(path), parser.isSet(waitingOption), out);
    return 0;
  }
  if (parser.isSet(waitingOption)) throw UsageError{};
  if (action == QStringLiteral("backup")) {
    if (positional.size() != 2 || parser.isSet(allOption)) throw UsageError{};
    const QString copy = QFileInfo(positional[1]).absoluteFilePath();
    const std::unique_ptr<OutboxJournal> journal = OutboxJournal::OpenToRead(path);
    journal->BackUpTo(copy);
    const OutboxJournal::Summary summary = OutboxJournal::OpenToRead(copy)->Summarize();
    out << "journal " << path << " copied to " << copy << ": " << summary.waiting << " rows waiting, "
        << summary.deadLetters << " dead letters" << Qt::endl;
    return 0;
  }
  if (action != QStringLiteral("retry") && action != QStringLiteral("drop")) throw UsageError{};
  // One dead letter by its sequence, or all of them: never none by accident.
  std::optional<std::int64_t> sequence;
  if (parser.isSet(allOption) == (positional.size() == 2)) throw UsageError{};
  if (positional.size() == 2) {
    bool ok = false;
    sequence = positional[1].toLongLong(&ok);
    if (!ok || *sequence <= 0) throw UsageError{};
  } else if (positional.size() != 1) {
    throw UsageError{};
  }
  OutboxJournal journal(path);
  const int handled = action == QStringLiteral("retry") ? journal.Retry(sequence) : journal.Drop(sequence);
  if (sequence && handled == 0) Raise(QStringLiteral("no dead letter %1 in %2").arg(*sequence).arg(path));
  if (action == QStringLiteral("retry"))
    out << handled << " dead letters back in the outbox; the running service delivers them within seconds"
        << Qt::endl;
  else
    out << handled << " dead letters dropped" << Qt::endl;
  return 0;
}

}  // namespace

int OutboxCommand(const QStringList& arguments) {
  QTextStream err(stderr);
  if (AsksForHelp(arguments)) {
    QTextStream(stdout) << Usage();
    return 0;
  }
  try {
    return Run(arguments);
  } catch (const UsageError&) {
    err << Usage();
    return kExitUsage;
  } catch (const Failure& failure) {
    err << "vistrand db outbox: " << failure.description() << Qt::endl;
    return 1;
  }
}

}  // namespace vistrand::app
