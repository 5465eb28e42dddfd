/*
 * Checks the alarm-row journal before a program starts and turns the outcome into a yes or no. A
 * usable journal passes silently, while the other two outcomes are reported both on err and in the
 * main log.
 */
#include "host/JournalAtStart.h"

#include "foundation/Log.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "hostdb/outbox/OutboxJournalCheck.h"

namespace vistrand::host {

// The program name goes into both messages. True means the caller may go on, which includes the
// case where the old journal was replaced.
bool JournalReadyForStart(const char* program, QTextStream& err) {
  const QString path = OutboxJournal::DefaultPath();
  const JournalStartCheck check = CheckJournalAtStart(path, QDateTime::currentDateTimeUtc());
  const QString head =
      QStringLiteral("Vistrand, ") + QString::fromLatin1(program) + QStringLiteral(" ??? ERROR, ");
  switch (check.outcome) {
    case JournalStartCheck::Outcome::Usable:
      return true;
    // Still a start, but with a warning: the rows of the old journal are not in the fresh one, so
    // the text names the file set aside and the command that lists them.
    case JournalStartCheck::Outcome::SetAside: {
      const QString text = QStringLiteral("the alarm-row journal ") + path +
                           QStringLiteral(" was corrupt (") + check.problem +
                           QStringLiteral("); it is set aside as ") + check.asidePath +
                           QStringLiteral(
                               " and a fresh one is made. What it held: vistrand db outbox list "
                               "--waiting --journal ") +
                           check.asidePath;
      err << program << ": warning: " << text << Qt::endl;
      LogAlwaysEventFile(head + text);
      return true;
    }
    // Leaves the switch for the error report below, the one path that returns false.
    case JournalStartCheck::Outcome::Refused:
      break;
  }
  const QString text = QStringLiteral("the alarm-row journal ") + path + QStringLiteral(" cannot be used: ") +
                       check.problem +
                       QStringLiteral(
                           ". Mend it (free the disk, let the service user write the file and its "
                           "folder, end the program that holds it) and start again; nothing started");
  err << program << ": " << text << Qt::endl;
  LogAlwaysEventFile(head + text);
  return false;
}

}  // namespace vistrand::host
