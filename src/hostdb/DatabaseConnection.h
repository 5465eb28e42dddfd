#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "hostdb/CallLimits.h"
#include "hostdb/DatabaseBackend.h"

namespace vistrand {

// The connection to the host database: SQLite or PostgreSQL, chosen by the
// connection string. Opening checks that the database carries the schema
// version this program knows.
class DatabaseConnection {
 public:
  DatabaseConnection();
  // A connection over a backend that is open already (tools, tests).
  explicit DatabaseConnection(std::unique_ptr<DatabaseBackend> backend, QString description = {});
  ~DatabaseConnection();
  DatabaseConnection(const DatabaseConnection&) = delete;
  DatabaseConnection& operator=(const DatabaseConnection&) = delete;

  // Opens the database the string names, closing any earlier one. False when
  // the string names no backend we have, the database cannot be opened or its
  // schema is not ours; the failure is logged, never with the password.
  bool Open(const QString& connectionString, CallLimits limits = CallLimits::Tool());
  // Open for the tools: raises a Failure that says why (never with the password).
  void OpenOrFail(const QString& connectionString, CallLimits limits = CallLimits::Tool());
  bool IsOpen() const { return backend_ != nullptr; }
  // Open on the database this string names (the string itself is never shown: it may hold a password).
  bool IsOpenOn(const QString& connectionString) const {
    return IsOpen() && connectionString_ == connectionString;
  }
  void Close();
  // Where the connection goes, fit for a log line.
  const QString& Description() const { return description_; }

  // Raise a Failure with a DatabaseError number; kConnectionClosed when not open.
  QStringList ParameterNames(const QString& procedure);
  ProcedureOutcome Execute(const QString& procedure, const std::vector<BoundParameter>& parameters);
  std::vector<RecordSet> ExecuteBatch(const QString& procedure,
                                      const std::vector<std::vector<BoundParameter>>& runs);

 private:
  DatabaseBackend& Backend();
  // Runs call on the backend, timing it and telling the site watch how it went.
  template <typename Call>
  auto Observed(const QString& procedure, Call&& call);

  std::unique_ptr<DatabaseBackend> backend_;
  QString description_;
  QString connectionString_;
};

// Whether a failure with this DatabaseError number is of the database itself
// (unreachable, closed, locked too long) rather than a refused row: a
// database that refuses a row (a duplicate, a value too long) has answered.
bool IsDatabaseUnreachable(std::int32_t failureNumber);

}  // namespace vistrand
