#include "foundation/LimitedLog.h"

#include "foundation/Clock.h"
#include "foundation/Log.h"

namespace vistrand {

void LimitedLog::Write(const QString& kind, const QString& line) {
  const RepeatLimiter::Decision decision = limiter_.Note(kind, MonotonicMilliseconds());
  if (!decision.write) return;
  if (decision.heldBack == 0) {
    LogAlwaysEventFile(line);
    return;
  }
  // The line's own ";" stays last.
  const bool ends = line.endsWith(u';');
  LogAlwaysEventFile((ends ? line.chopped(1) : line) + QStringLiteral(" (and ") +
                     QString::number(decision.heldBack) + QStringLiteral(" more in the last minute)") +
                     (ends ? QStringLiteral(";") : QString()));
}

void LimitedLog::WriteDue(const QString& head) {
  WriteSummaries(head, limiter_.TakeDue(MonotonicMilliseconds()));
}

bool LimitedLog::SummariesDue(qint64 nowMs) const { return limiter_.AnyDue(nowMs); }

void LimitedLog::WriteAllHeldBack(const QString& head) { WriteSummaries(head, limiter_.TakeAll()); }

void LimitedLog::WriteSummaries(const QString& head, const std::vector<RepeatLimiter::Summary>& held) {
  for (const auto& due : held)
    LogAlwaysEventFile(head + QStringLiteral("??? ERROR, ") + QString::number(due.heldBack) +
                       QStringLiteral(" more in the last minute: ") + due.key + u';');
}

}  // namespace vistrand
