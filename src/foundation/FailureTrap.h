#pragma once

#include <QString>
#include <exception>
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
};
CaughtFailure DescribeCurrentFailure();

// The failure trap with its procedure text built only when a failure is
// caught, for a text that holds state the body may change (an object's ID).
template <typename ProcedureText, typename Result, typename Body>
requires std::is_invocable_r_v<QString, ProcedureText&> Result Trap(ProcedureText&& procedureText,
                                                                    Result defaultResult, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    const CaughtFailure failure = DescribeCurrentFailure();
    LogError(procedureText(), failure.description, failure.line);
    return defaultResult;
  }
}

// The failure trap: runs body; any failure is logged once through LogError
// with the procedure text, and the procedure's default result is returned.
template <typename Result, typename Body>
Result Trap(const QString& procedure, Result defaultResult, Body&& body) {
  return Trap([&procedure] { return procedure; }, std::move(defaultResult), std::forward<Body>(body));
}

template <typename Body>
void Trap(const QString& procedure, Body&& body) {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    const CaughtFailure failure = DescribeCurrentFailure();
    LogError(procedure, failure.description, failure.line);
  }
}

}  // namespace vistrand
