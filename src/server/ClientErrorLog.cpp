/*
 * Decides which error lines caused by workstations reach the log. A line passes the budget of all
 * clients, then its own client's, then the repeat limiter that both budgets share for their own
 * over-limit notices. What passes is written with the number held back before it, and
 * WriteDueSummaries turns the limiter's due counts back into readable lines.
 */
#include "server/ClientErrorLog.h"

#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"

namespace vistrand {
namespace {

constexpr QChar kKeySeparator = u'\x1f';
const QString kFurtherLines = QStringLiteral("further error lines");

QString HeldBackText(qint64 heldBack) {
  return heldBack > 0 ? QStringLiteral(" (") + QString::number(heldBack) +
                            QStringLiteral(" like it from this client held back in the last minute)")
                      : QString();
}

}  // namespace

bool ClientErrorLog::WithinBudget(Budget& budget, int limit, const QString& head, const QString& whose,
                                  qint64 now) {
  // A window starts with the first line checked after the old one ran out, not on a fixed minute.
  if (now - budget.sinceMs >= limiter_.periodMs()) budget = Budget{now, 0};
  if (budget.written < limit) return true;
  // The notice goes through the limiter as well, under a key of its own, so a flood of refused
  // lines does not become a flood of notices.
  const RepeatLimiter::Decision further = limiter_.Note(whose + kKeySeparator + kFurtherLines, now);
  if (further.write)
    LogAlwaysEventFile(head + QStringLiteral("??? ERROR, more than ") + QString::number(limit) +
                       QStringLiteral(" error lines in a minute from ") + whose +
                       QStringLiteral(", the rest are counted"));
  return false;
}

bool ClientErrorLog::Note(const QString& head, std::int16_t client, const QString& line, qint64* heldBack) {
  const qint64 now = MonotonicMilliseconds();
  const QString whose = QStringLiteral("Index=") + QString::number(client);
  if (!WithinBudget(overall_, kLinesPerMinute, head, QStringLiteral("all workstations"), now) ||
      !WithinBudget(budgets_[client], kDistinctLinesPerMinute, head, whose, now))
    return false;
  const RepeatLimiter::Decision decision = limiter_.Note(whose + kKeySeparator + line, now);
  if (!decision.write) return false;
  // Only written lines use up the budgets: a line that the limiter holds back 500 times costs
  // nothing, while the 21st different line in a client's window is refused.
  ++budgets_[client].written;
  ++overall_.written;
  *heldBack = decision.heldBack;
  return true;
}

void ClientErrorLog::Write(const QString& head, std::int16_t client, const QString& line) {
  WriteDueSummaries([&] { return head; });
  qint64 heldBack = 0;
  if (Note(head, client, line, &heldBack)) LogAlwaysEventFile(line + HeldBackText(heldBack));
}

void ClientErrorLog::LogFailure(const QString& procedure, std::int16_t client, const CaughtFailure& failure) {
  qint64 heldBack = 0;
  if (Note(procedure + QStringLiteral("() "), client, procedure + failure.description, &heldBack))
    LogError(procedure, failure.description + HeldBackText(heldBack), failure.line);
}

void ClientErrorLog::WriteDueSummaries(const std::function<QString()>& headText) {
  const auto summaries = limiter_.TakeDue(MonotonicMilliseconds());
  if (summaries.empty()) return;
  const QString head = headText();
  for (const auto& due : summaries) {
    // The first separator is the right one even if the line holds another, because the client part
    // in front of it never contains one.
    const qsizetype split = due.key.indexOf(kKeySeparator);
    LogAlwaysEventFile(head + QStringLiteral("??? ERROR, ") + QString::number(due.heldBack) +
                       QStringLiteral(" more lines like this in the last minute from ") +
                       due.key.left(split) + QStringLiteral(": ") + due.key.mid(split + 1));
  }
}

}  // namespace vistrand
