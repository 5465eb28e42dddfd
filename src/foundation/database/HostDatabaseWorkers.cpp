/*
 * Starts and stops the outbox and the lookup worker kept in Database(); starting again with the
 * same connection string leaves both running.
 */
#include "foundation/database/HostDatabaseWorkers.h"

#include "foundation/database/AlarmOutbox.h"
#include "foundation/database/DatabaseState.h"
#include "foundation/database/DatabaseWorker.h"
#include "foundation/database/OutboxJournal.h"

namespace vistrand {

void StartHostDatabaseWorkers(const QString& connectionString) {
  DatabaseState& database = Database();
  if (!database.outbox || database.outbox->ConnectionString() != connectionString) {
    // Without this reset the new outbox would be built, its writer started, before the assignment
    // let go of the old one.
    database.outbox.reset();  // the old one's rows stay in the journal for the new one
    database.outbox = std::make_shared<AlarmOutbox>(connectionString, OutboxJournal::DefaultPath());
  }
  if (!database.lookups || database.lookups->ConnectionString() != connectionString)
    database.lookups = std::make_shared<DatabaseWorker>(connectionString);
}

void StopHostDatabaseWorkers() {
  Database().lookups.reset();
  Database().outbox.reset();
}

}  // namespace vistrand
