#include "foundation/database/DatabaseConnection.h"

#include "foundation/FailureTrap.h"
#include "foundation/PasswordMask.h"
#include "foundation/database/ConnectionString.h"
#include "foundation/database/DatabaseBackendFactory.h"
#include "foundation/database/DatabaseErrors.h"
#include "foundation/database/DatabaseSchema.h"

namespace vistrand {

DatabaseConnection::DatabaseConnection() = default;

DatabaseConnection::DatabaseConnection(std::unique_ptr<DatabaseBackend> backend, QString description)
    : backend_(std::move(backend)), description_(std::move(description)) {}

DatabaseConnection::~DatabaseConnection() = default;

bool DatabaseConnection::Open(const QString& connectionString) {
  try {
    OpenOrFail(connectionString);
    return true;
  } catch (...) {
    const CaughtFailure failure = DescribeCurrentFailure();
    LogError(QStringLiteral("DatabaseConnection, Open"), failure.description, failure.line);
    return false;
  }
}

void DatabaseConnection::OpenOrFail(const QString& connectionString) {
  Close();
  const ConnectionString connection = ConnectionString::Parse(connectionString);
  try {
    if (connection.kind() == ConnectionString::Kind::None) Raise(connection.problem());
    auto backend = OpenDatabaseBackend(connection, BackendOpenMode::ExistingDatabase);
    CheckSchemaVersion(*backend);
    backend_ = std::move(backend);
    description_ = connection.safeText();
  } catch (const Failure& failure) {
    const QString where =
        connection.safeText().isEmpty() ? QString() : connection.safeText() + QStringLiteral(": ");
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

ProcedureOutcome DatabaseConnection::Execute(const QString& procedure,
                                             const std::vector<BoundParameter>& parameters) {
  return Backend().Execute(procedure, parameters);
}

}  // namespace vistrand
