#pragma once

#include <libpq-fe.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/database/DatabaseBackend.h"

namespace vistrand {

// A PostgreSQL server through libpq. The host's procedures are PL/pgSQL
// functions; their parameter names come from the catalog and they are called
// with named arguments, every value bound. A connection that was lost is
// re-established at the start of the next run.
class PostgresBackend : public DatabaseBackend {
 public:
  // Connects; raises kUnavailable when the server cannot be reached or refuses.
  // password is only used to keep it out of messages.
  PostgresBackend(const QString& conninfo, QString password);
  ~PostgresBackend() override;
  PostgresBackend(const PostgresBackend&) = delete;
  PostgresBackend& operator=(const PostgresBackend&) = delete;

  QStringList ParameterNames(const QString& procedure) override;
  ProcedureOutcome Execute(const QString& procedure, const std::vector<BoundParameter>& parameters) override;
  void ExecuteScript(const QString& script) override;
  std::int32_t SchemaVersion() override;

 private:
  class Result;

  void PrepareSession();
  void EnsureConnected();
  Result Run(const QByteArray& sql, const std::vector<QByteArray>& values, const std::vector<bool>& nulls);
  [[noreturn]] void RaiseFailure(const PGresult* result);
  QString Masked(const QString& text) const;
  QString Identifier(const QString& name) const;

  PGconn* conn_ = nullptr;
  QString password_;
  QHash<QString, QStringList> parameterNames_;
};

}  // namespace vistrand
