#pragma once

#include <QString>

#include "foundation/RepeatLimiter.h"

namespace vistrand {

// Main-log lines that a peer causes (a DVR's ring at its limit, its texts
// refused, answers and reports that make no sense), limited per peer: the
// first few lines of a kind, then one summary a minute with the number held back.
// A DVR that sends garbage twenty thousand times a second costs the log a few
// lines a minute, however long it goes on.
class LimitedLog {
 public:
  // Writes line now, or counts it for the summary of its kind.
  void Write(const QString& kind, const QString& line);
  // Writes the summaries that are due; head starts each ("TarsenAPI, Link(10.1.1.20:3000) ").
  void WriteDue(const QString& head);
  // Whether WriteDue at nowMs would write or forget anything (cheap: for a caller whose head costs).
  bool SummariesDue(qint64 nowMs) const;
  // Writes the summary of every kind with lines held back, due or not: the
  // peer's link or window goes, and its counts would otherwise never be said.
  void WriteAllHeldBack(const QString& head);

 public:
  static constexpr int kFirstLines = 5;

 private:
  static void WriteSummaries(const QString& head, const std::vector<RepeatLimiter::Summary>& held);

  RepeatLimiter limiter_{RepeatLimiter::kDefaultPeriodMs, RepeatLimiter::kDefaultMaxKeys, kFirstLines};
};

}  // namespace vistrand
