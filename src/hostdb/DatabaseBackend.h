#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <utility>
#include <vector>

#include "hostdb/RecordSet.h"

namespace vistrand {

// A parameter value set by name for one run. The name is spelled as the
// procedure spells it ("@CmdIndex"); a null QVariant binds SQL NULL.
struct BoundParameter {
  QString name;
  QVariant value;
};

// What one run of a stored procedure gave back.
struct ProcedureOutcome {
  RecordSet records;
  std::int32_t returnValue = 0;
  // Output parameters by name, with the values the procedure left in them.
  std::vector<std::pair<QString, QVariant>> outputs;
};

// One open database of one kind. Every method raises a Failure carrying a
// DatabaseError number when the database refuses or cannot be reached.
class DatabaseBackend {
 public:
  virtual ~DatabaseBackend() = default;

  // Every parameter of the procedure, "@"-prefixed, as the database itself
  // declares them; raises kUnknownProcedure when there is no such procedure.
  virtual QStringList ParameterNames(const QString& procedure) = 0;

  // Runs the procedure with the given parameters (those not given take the
  // procedure's defaults). Values are always bound, never put into SQL text.
  virtual ProcedureOutcome Execute(const QString& procedure,
                                   const std::vector<BoundParameter>& parameters) = 0;

  // Runs the procedure once for each parameter list, in order, all in one
  // transaction: either every run is stored or, after the first failure
  // (which is raised), none is. The records of each run, in order.
  virtual std::vector<RecordSet> ExecuteBatch(const QString& procedure,
                                              const std::vector<std::vector<BoundParameter>>& runs) = 0;

  // Runs a script of several SQL statements in one transaction (schema files).
  virtual void ExecuteScript(const QString& script) = 0;

  // The schema version the database records, 0 when it has none.
  virtual std::int32_t SchemaVersion() = 0;
};

}  // namespace vistrand
