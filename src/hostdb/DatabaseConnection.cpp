#include "hostdb/DatabaseConnection.h"

#include <QScopeGuard>
#include <chrono>

#include "dvrprotocol/PasswordMask.h"
#include "foundation/FailureTrap.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseSchema.h"
#include "watch/SiteWatch.h"

namespace vistrand {

DatabaseConnection::DatabaseConnection() = default;

DatabaseConnection::DatabaseConnection(std::unique_ptr<DatabaseBackend> backend, QString description)
    : backend_(std::move(backend)), description_(std::move(description)) {}

DatabaseConnection::~DatabaseConnection() = default;

bool DatabaseConnection::Open(const QString& connectionString, CallLimits limits) {
  return Trap(QStringLiteral("DatabaseConnection, Open"), false, [&] {
    OpenOrFail(connectionString, limits);
    return true;
  });
}

void DatabaseConnection::OpenOrFail(const QString& connectionString, CallLimits limits) {
  Close();
  const ConnectionString connection = ConnectionString::Parse(connectionString);
  try {
    if (connection.kind() == ConnectionString::Kind::None) Raise(connection.problem());
    auto backend = OpenDatabaseBackend(connection, BackendOpenMode::ExistingDatabase, limits);
    CheckSchemaVersion(*backend);
    backend_ = std::move(backend);
    description_ = connection.safeText();
    connectionString_ = connectionString;
  } catch (const Failure& failure) {
    const QString where =
        connection.safeText().isEmpty() ? QString() : connection.safeText() + QStringLiteral(": ");
    Failure masked(MaskPassword(where + failure.description(), connection.password()), failure.line(),
                   failure.number());
    // Every failed open is the database's current failure: a worker that reopens its
    // connection through an outage keeps status up to date.
    Watch().HostDatabaseCall(false, masked.description());
    throw masked;
  }
  Watch().HostDatabaseCall(true);
}

void DatabaseConnection::Close() {
  backend_.reset();
  description_.clear();
  connectionString_.clear();
}

DatabaseBackend& DatabaseConnection::Backend() {
  if (!backend_)
    RaiseDatabaseFailure(DatabaseError::kConnectionClosed,
                         QStringLiteral("Operation is not allowed when the object is closed."));
  return *backend_;
}

bool IsDatabaseUnreachable(std::int32_t failureNumber) {
  return failureNumber == DatabaseError::kUnavailable || failureNumber == DatabaseError::kConnectionClosed ||
         failureNumber == DatabaseError::kBusy || failureNumber == 0;
}

namespace {

// The site watch's view of a failed call. A database that refuses a row (a
// duplicate, a value too long) has answered: it is up.
void WatchFailure(const QString& procedure, const Failure& failure) {
  const bool unreachable = IsDatabaseUnreachable(failure.number());
  Watch().HostDatabaseCall(
      !unreachable, unreachable ? procedure + QStringLiteral(": ") + failure.description() : QString());
}

}  // namespace

QStringList DatabaseConnection::ParameterNames(const QString& procedure) {
  // Not timed (mostly answered from the backend's cache), but a lost server shows here first.
  try {
    return Backend().ParameterNames(procedure);
  } catch (const Failure& failure) {
    WatchFailure(procedure, failure);
    throw;
  }
}

template <typename Call>
auto DatabaseConnection::Observed(const QString& procedure, Call&& call) {
  // Measured on the real steady clock: tests that stop the monotonic clock still get true durations.
  const auto started = std::chrono::steady_clock::now();
  const auto timed = [&started] {
    Watch().databaseCallDuration.Observe(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  };
  // A call ended by anything but a Failure (out of memory) is a failed call all the same.
  auto unexplained = qScopeGuard([&] {
    timed();
    Watch().HostDatabaseCall(false, procedure + QStringLiteral(": failed"));
  });
  try {
    auto outcome = call(Backend());
    unexplained.dismiss();
    timed();
    Watch().HostDatabaseCall(true);
    return outcome;
  } catch (const Failure& failure) {
    unexplained.dismiss();
    timed();
    WatchFailure(procedure, failure);
    throw;
  }
}

ProcedureOutcome DatabaseConnection::Execute(const QString& procedure,
                                             const std::vector<BoundParameter>& parameters) {
  return Observed(procedure,
                  [&](DatabaseBackend& backend) { return backend.Execute(procedure, parameters); });
}

std::vector<RecordSet> DatabaseConnection::ExecuteBatch(
    const QString& procedure, const std::vector<std::vector<BoundParameter>>& runs) {
  return Observed(procedure, [&](DatabaseBackend& backend) { return backend.ExecuteBatch(procedure, runs); });
}

}  // namespace vistrand
