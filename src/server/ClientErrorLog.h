#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/RepeatLimiter.h"

namespace vistrand {

// The main-log lines that a workstation's records cause (a message that is no
// record, a refused record, a record that fails). One client cannot fill the
// log: a line it causes again is written once a minute with the number held
// back since, and beyond a few different lines a minute the rest are counted
// together.
class ClientErrorLog {
 public:
  static constexpr int kDistinctLinesPerMinute = 20;

  // head: the head of the summary lines, "Vistrand, ProcessDataArrival(ID) ".
  void Write(const QString& head, std::int16_t client, const QString& line);
  // Runs body; a failure it raises is logged like LogError under procedure,
  // limited in the same way, and false is returned.
  bool Run(const QString& procedure, std::int16_t client, const std::function<void()>& body);
  // The summaries whose minute is up.
  void WriteDueSummaries(const QString& head);

 private:
  // True when line of client is to be written now, with the number of like lines held back before it.
  bool Note(const QString& head, std::int16_t client, const QString& line, qint64* heldBack);

  struct Budget {
    qint64 sinceMs = 0;
    int written = 0;
  };
  RepeatLimiter limiter_;
  QHash<std::int16_t, Budget> budgets_;
};

}  // namespace vistrand
