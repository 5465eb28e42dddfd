#pragma once

#include <memory>

#include "hostdb/CallLimits.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseBackend.h"

namespace vistrand {

enum class BackendOpenMode {
  ExistingDatabase,  // the running system: a missing database is a failure
  CreateIfMissing,   // setting up: an SQLite file is created when missing
};

// Opens the backend the connection string names; raises a database failure
// (never quoting the password) when it cannot.
std::unique_ptr<DatabaseBackend> OpenDatabaseBackend(const ConnectionString& connection, BackendOpenMode mode,
                                                     CallLimits limits = CallLimits::Tool());

}  // namespace vistrand
