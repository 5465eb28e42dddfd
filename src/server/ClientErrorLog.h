#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

#include "foundation/FailureTrap.h"
#include "foundation/RepeatLimiter.h"

namespace vistrand {

// The main-log lines that a workstation's records cause (a message that is no
// record, a refused record, a record that fails). One client cannot fill the
// log: a line it causes again is written once a minute with the number held
// back since, and beyond a few different lines a minute the rest are counted
// together. All clients together (a client that reconnects is a new one)
// have a budget of lines a minute as well.
class ClientErrorLog {
 public:
  static constexpr int kDistinctLinesPerMinute = 20;
  static constexpr int kLinesPerMinute = 200;

  // head: the head of the summary lines, "Vistrand, ProcessDataArrival(ID) ".
  void Write(const QString& head, std::int16_t client, const QString& line);
  // Runs body; a failure it raises is logged like LogError under the
  // procedure named (built only then), limited in the same way, and false is
  // returned. A template: it runs for every record, where a std::function
  // around each lambda would cost an allocation.
  template <typename ProcedureText, typename Body>
  bool Run(ProcedureText&& procedure, std::int16_t client, Body&& body) {
    return Trap(procedure, std::forward<Body>(body), [&](CaughtFailure& failure) {
      LogFailure(procedure(), client, failure);
      failure.logged = true;
    });
  }
  // The summaries whose minute is up; their head is built only when one is due.
  void WriteDueSummaries(const std::function<QString()>& head);
  // A client that went away: its budget goes (the limit of all clients stays).
  void Forget(std::int16_t client) { budgets_.remove(client); }

 private:
  // The line of a failure raised by a record of client, limited as Write limits.
  void LogFailure(const QString& procedure, std::int16_t client, const CaughtFailure& failure);
  // True when line of client is to be written now, with the number of like lines held back before it.
  bool Note(const QString& head, std::int16_t client, const QString& line, qint64* heldBack);

  struct Budget {
    qint64 sinceMs = 0;
    int written = 0;
  };
  // The budget's line, once over it; false when over it.
  bool WithinBudget(Budget& budget, int limit, const QString& head, const QString& whose, qint64 now);
  RepeatLimiter limiter_;
  QHash<std::int16_t, Budget> budgets_;
  Budget overall_;
};

}  // namespace vistrand
