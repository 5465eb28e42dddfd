/*
 * Owns at most one open backend and passes procedure calls to it, timing each and reporting its
 * success or failure to the site watch. Open wraps OpenOrFail for callers that want a bool and a
 * log line instead of a Failure. Execute and ExecuteBatch both go through Observed, so a call on a
 * closed connection is reported as a failed call too.
 */
#include "foundation/database/DatabaseConnection.h"

#include <chrono>

#include "foundation/FailureTrap.h"
#include "foundation/PasswordMask.h"
#include "foundation/database/ConnectionString.h"
#include "foundation/database/DatabaseBackendFactory.h"
#include "foundation/database/DatabaseErrors.h"
#include "foundation/database/DatabaseSchema.h"
#include "foundation/watch/SiteWatch.h"

namespace vistrand {

DatabaseConnection::DatabaseConnection() = default;

DatabaseConnection::DatabaseConnection(std::unique_ptr<DatabaseBackend> backend, QString description)
    : backend_(std::move(backend)), description_(std::move(description)) {}

DatabaseConnection::~DatabaseConnection() = default;

bool DatabaseConnection::Open(const QString& connectionString, CallLimits limits) {
  try {
    OpenOrFail(connectionString, limits);
    Watch().HostDatabaseCall(true);
    return true;
  } catch (...) {
    const CaughtFailure failure = DescribeCurrentFailure();
    Watch().HostDatabaseCall(false, failure.description);
    LogError(QStringLiteral("DatabaseConnection, Open"), failure.description, failure.line);
    return false;
  }
}

void DatabaseConnection::OpenOrFail(const QString& connectionString, CallLimits limits) {
  // The former backend goes first, so a failed open leaves the connection closed and not still on
  // the old database.
  Close();
  const ConnectionString connection = ConnectionString::Parse(connectionString);
  try {
    if (connection.kind() == ConnectionString::Kind::None) Raise(connection.problem());
    auto backend = OpenDatabaseBackend(connection, BackendOpenMode::ExistingDatabase, limits);
    // The backend becomes the member only after this check; when it raises, the local pointer
    // destroys the backend and the description stays empty.
    CheckSchemaVersion(*backend);
    backend_ = std::move(backend);
    description_ = connection.safeText();
  } catch (const Failure& failure) {
    // A string that could not be parsed has no safe text, and its problem then stands without a
    // leading colon.
    const QString where =
        connection.safeText().isEmpty() ? QString() : connection.safeText() + QStringLiteral(": ");
    // The description may come from the backend, so the password is masked before the text reaches
    // a log or the watch. Line and number are carried over for the caller's trap.
    throw Failure(MaskPassword(where + failure.description(), connection.password()), failure.line(),
                  failure.number());
  }
}

void DatabaseConnection::Close() {
  backend_.reset();
  description_.clear();
}

DatabaseBackend& DatabaseConnection::Backend() {
  if (!backend_)
    RaiseDatabaseFailure(DatabaseError::kConnectionClosed,
                         QStringLiteral("Operation is not allowed when the object is closed."));
  return *backend_;
}

QStringList DatabaseConnection::ParameterNames(const QString& procedure) {
  return Backend().ParameterNames(procedure);
}

// Runs call on the open backend and returns its outcome. Backend() is evaluated inside the try, so
// its Failure is observed like one from the call itself. Failures are rethrown unchanged after
// being observed, with the procedure's name put before the text for the watch only.
template <typename Call>
auto DatabaseConnection::Observed(const QString& procedure, Call&& call) {
  // Measured on the real steady clock: tests that stop the monotonic clock still get true durations.
  const auto started = std::chrono::steady_clock::now();
  const auto observe = [&started](bool ok, const QString& failure) {
    Watch().databaseCallDuration.Observe(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    Watch().HostDatabaseCall(ok, failure);
  };
  try {
    auto outcome = call(Backend());
    observe(true, {});
    return outcome;
  } catch (const Failure& failure) {
    observe(false, procedure + QStringLiteral(": ") + failure.description());
    throw;
  } catch (...) {
    observe(false, procedure + QStringLiteral(": failed"));
    throw;
  }
}

ProcedureOutcome DatabaseConnection::Execute(const QString& procedure,
                                             const std::vector<BoundParameter>& parameters) {
  return Observed(procedure,
                  [&](DatabaseBackend& backend) { return backend.Execute(procedure, parameters); });
}

void DatabaseConnection::ExecuteBatch(const QString& procedure,
                                      const std::vector<std::vector<BoundParameter>>& runs) {
  // Observed stores the outcome in a variable, which cannot be void, so the batch returns a true
  // that nobody reads.
  Observed(procedure, [&](DatabaseBackend& backend) {
    backend.ExecuteBatch(procedure, runs);
    return true;
  });
}

}  // namespace vistrand
