/*
 * Creates, replaces and drops the two shared workers held in Database(). Each is compared with the
 * wanted connection string separately, so a repeated call with the same string changes nothing.
 */
#include "hostdb/HostDatabaseWorkers.h"

#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseWorker.h"
#include "hostdb/outbox/AlarmOutbox.h"
#include "hostdb/outbox/OutboxJournal.h"

namespace vistrand {

void StartHostDatabaseWorkers(const QString& connectionString) {
  DatabaseState& database = Database();
  if (!database.outbox || database.outbox->ConnectionString() != connectionString) {
    // Released before its successor is built, because the new outbox opens on the same default
    // journal path.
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
