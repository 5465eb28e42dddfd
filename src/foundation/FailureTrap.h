#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

#include "foundation/Log.h"

namespace vistrand {

// A failure raised inside a procedure body. It carries the line of the
// statement that raised it, for the LogError entry of the trap that catches it.
class Failure : public std::exception {
 public:
  explicit Failure(QString description, std::source_location where = std::source_location::current())
      : description_(std::move(description)), line_(static_cast<int>(where.line())) {}
  Failure(QString description, int line, int number)
      : description_(std::move(description)), line_(line), number_(number) {}

  const QString& description() const { return description_; }
  int line() const { return line_; }
  int number() const { return number_; }  // failure number (0 when none applies)
  const char* what() const noexcept override { return "vistrand::Failure"; }

 private:
  QString description_;
  int line_ = 0;
  int number_ = 0;
};

[[noreturn]] inline void Raise(const QString& description,
                               std::source_location where = std::source_location::current()) {
  throw Failure(description, where);
}

// The description and line of whatever the body threw.
struct CaughtFailure {
  QString description;
  int line = 0;
  int number = 0;
  // Set by an on-failure hook that wrote the failure's one line itself (a
  // line limited per client, a trace for an outcome that is no error): the
  // trap then writes none.
  bool logged = false;
};
CaughtFailure DescribeCurrentFailure();

// Runs body and returns the failure it raised, without a log line: for a
// caller that says the failure itself, once, where it changes something (a
// state change, a refusal), not at every attempt.
template <typename Body>
requires std::is_invocable_v<Body&> std::optional<CaughtFailure> CatchFailure(Body&& body) {
  try {
    std::forward<Body>(body)();
    return std::nullopt;
  } catch (...) {  // the trap's own, without the log line
    return DescribeCurrentFailure();
  }
}

// The failure trap. Runs body; any failure is caught, handed to the
// on-failure hook, logged once through LogError with the procedure text, and
// the procedure's default result is returned. The hook runs before the log
// line: it may add to failure.description what the line should say besides
// (the request that failed, the DVR it was for) and put the object back in
// order (a flag reset, a slot freed). A hook that fails itself is named in
// the same line. A hook may write the line itself instead, as its own kind of
// line (CaughtFailure::logged); one that then fails leaves it to the trap.
// The procedure text is built only when the trap writes the line, for a text
// that holds state the body may change (an object's ID).
template <typename ProcedureText, typename Result, typename Body, typename OnFailure>
requires std::is_invocable_r_v<QString, ProcedureText&> && std::is_invocable_v<Body&> &&
    std::is_invocable_v<OnFailure&, CaughtFailure&>
        Result Trap(ProcedureText&& procedureText, Result defaultResult, Body&& body, OnFailure&& onFailure) {
  try {
    return std::forward<Body>(body)();
  } catch (...) {  // the trap's own: whatever the body throws ends here
    CaughtFailure failure = DescribeCurrentFailure();
    if (const auto recovering = CatchFailure([&] { onFailure(failure); })) {
      failure.description += QStringLiteral(" (and on recovering: ") + recovering->description + u')';
      failure.logged = false;
    }
    if (!failure.logged) LogError(procedureText(), failure.description, failure.line);
    return defaultResult;
  }
}

// The hook that does nothing beyond the log line.
inline void NoRecovery(CaughtFailure&) {}

template <typename ProcedureText, typename Result, typename Body>
requires std::is_invocable_r_v<QString, ProcedureText&> && std::is_invocable_v<Body&> Result
Trap(ProcedureText&& procedureText, Result defaultResult, Body&& body) {
  return Trap(std::forward<ProcedureText>(procedureText), std::move(defaultResult), std::forward<Body>(body),
              NoRecovery);
}

template <typename Result, typename Body, typename OnFailure = void (&)(CaughtFailure&)>
requires std::is_invocable_v<Body&> Result Trap(const QString& procedure, Result defaultResult, Body&& body,
                                                OnFailure&& onFailure = NoRecovery) {
  return Trap([&procedure] { return procedure; }, std::move(defaultResult), std::forward<Body>(body),
              std::forward<OnFailure>(onFailure));
}

// The trap around a body without a result: true when the body ran through.
template <typename ProcedureText, typename Body, typename OnFailure = void (&)(CaughtFailure&)>
requires std::is_invocable_r_v<QString, ProcedureText&> && std::is_invocable_v<Body&> &&
    std::is_invocable_v<OnFailure&, CaughtFailure&>
bool Trap(ProcedureText&& procedureText, Body&& body, OnFailure&& onFailure = NoRecovery) {
  return Trap(
      std::forward<ProcedureText>(procedureText), false,
      [&] {
        std::forward<Body>(body)();
        return true;
      },
      std::forward<OnFailure>(onFailure));
}

template <typename Body, typename OnFailure = void (&)(CaughtFailure&)>
requires std::is_invocable_v<Body&> && std::is_invocable_v<OnFailure&, CaughtFailure&>
bool Trap(const QString& procedure, Body&& body, OnFailure&& onFailure = NoRecovery) {
  return Trap([&procedure] { return procedure; }, std::forward<Body>(body),
              std::forward<OnFailure>(onFailure));
}

}  // namespace vistrand
