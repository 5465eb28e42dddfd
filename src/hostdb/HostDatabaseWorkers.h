#pragma once

#include <QString>

namespace vistrand {

// Makes sure the process's threads of the host database deliver to, and read
// from, the database this connection string names: the alarm-row outbox
// (Database().outbox, its journal in the program folder) and the look-up
// worker (Database().lookups). Started when needed, replaced when the string
// changes; rows waiting in the journal are kept either way.
void StartHostDatabaseWorkers(const QString& connectionString);

// Stops both (when the last display window has unloaded); what waits in the
// journal is delivered after the next start.
void StopHostDatabaseWorkers();

}  // namespace vistrand
