#pragma once

#include <libpq-fe.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "hostdb/CallLimits.h"
#include "hostdb/DatabaseBackend.h"

namespace vistrand {

// A PostgreSQL server through libpq. The host's procedures are PL/pgSQL
// functions; their parameter names come from the catalog and they are called
// with named arguments, every value bound; each call's statement is prepared
// once per connection. A connection that was lost is re-established at the
// start of the next run.
class PostgresBackend : public DatabaseBackend {
 public:
  // Connects; raises kUnavailable when the server cannot be reached or refuses.
  // password is only used to keep it out of messages.
  PostgresBackend(const QString& conninfo, QString password, CallLimits limits);
  ~PostgresBackend() override;
  PostgresBackend(const PostgresBackend&) = delete;
  PostgresBackend& operator=(const PostgresBackend&) = delete;

  QStringList ParameterNames(const QString& procedure) override;
  ProcedureOutcome Execute(const QString& procedure, const std::vector<BoundParameter>& parameters) override;
  std::vector<RecordSet> ExecuteBatch(const QString& procedure,
                                      const std::vector<std::vector<BoundParameter>>& runs) override;
  void ExecuteScript(const QString& script) override;
  std::int32_t SchemaVersion() override;

 private:
  class Result;

  void PrepareSession();
  // Whether the server is a standby now; tells the site watch where the connection is.
  bool InRecovery() const;
  void ShowServer();
  void EnsureConnected();
  Result Run(const QByteArray& sql, const std::vector<QByteArray>& values, const std::vector<bool>& nulls);
  // The prepared statement calling the procedure with these parameters; prepares it on first use.
  QByteArray PreparedCall(const QString& procedure, const std::vector<BoundParameter>& parameters);
  void ForgetStatements();
  void RollBackOpenTransaction();
  [[noreturn]] void RaiseFailure(const PGresult* result);
  QString Masked(const QString& text) const;
  QString Identifier(const QString& name) const;

  PGconn* conn_ = nullptr;
  QString password_;
  CallLimits limits_;
  QByteArray lastState_;  // SQLSTATE of the last failure raised
  bool inRecoveryAtConnect_ = false;
  bool standby_ = false;  // as last shown to the site watch
  QHash<QString, QStringList> parameterNames_;
  // Prepared statement names by procedure and parameter list.
  QHash<QString, QByteArray> statements_;
};

}  // namespace vistrand
