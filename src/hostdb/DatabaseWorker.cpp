/*
 * Gives slow database calls a thread and a connection of their own. Post queues a job together
 * with a share of the connection, and when its turn comes the connection is opened if it is closed
 * and then handed to the job. RunProcedure is for use inside such a job: it asks the connection
 * for the declared parameter names and binds the caller's pairs to them.
 */
#include "hostdb/DatabaseWorker.h"

#include "foundation/FailureTrap.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/DatabaseConnection.h"

namespace vistrand {

struct DatabaseWorker::Connection {
  Connection(QString connectionString, CallLimits limits)
      : connectionString(std::move(connectionString)), limits(limits) {}

  QString connectionString;
  CallLimits limits;
  DatabaseConnection connection;

  DatabaseConnection& Opened() {
    try {
      if (!connection.IsOpen()) connection.OpenOrFail(connectionString, limits);
    } catch (const Failure&) {
      // The job finds the connection closed and takes its own failure path.
    }
    return connection;
  }
};

DatabaseWorker::DatabaseWorker(QString connectionString, CallLimits limits)
    : connectionString_(std::move(connectionString)),
      connection_(std::make_shared<Connection>(connectionString_, limits)),
      thread_(QStringLiteral("DatabaseWorker")) {}

DatabaseWorker::~DatabaseWorker() = default;

void DatabaseWorker::Post(Job job) {
  // The job captures the shared connection and not the worker, so the connection outlives
  // whichever of the two ends first.
  thread_.Post([connection = connection_, job = std::move(job)] { job(connection->Opened()); });
}

RecordSet RunProcedure(DatabaseConnection& connection, const QString& procedure, std::int16_t cmdIndex,
                       const ProcedureParameters& pairs) {
  const QStringList declared = connection.ParameterNames(procedure);
  return connection.Execute(procedure, BindProcedureParameters(declared, cmdIndex, pairs)).records;
}

}  // namespace vistrand
