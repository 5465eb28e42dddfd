#pragma once

#include <QString>
#include <cstdint>

#include "foundation/database/ConnectionString.h"
#include "foundation/database/DatabaseBackend.h"

namespace vistrand {

// The schema version this program reads and writes; a database recording any
// other version is refused.
inline constexpr std::int32_t kSchemaVersion = 1;

// Raises a Failure unless the database records kSchemaVersion.
void CheckSchemaVersion(DatabaseBackend& backend);

// The folder that holds the schema files (sqlite/ and postgresql/): the first
// of VISTRAND_DB_FILES, <program folder>/db, <executable folder>/db,
// <executable folder>/../share/vistrand/db and the source checkout's db/ that
// holds them. Raises a Failure when none does.
QString SchemaFolder();

// Creates the host schema and its procedures in the database, or brings the
// procedures of a database of this version up to date; tables and rows stay.
// Raises a Failure for a database of a newer version.
void InitializeSchema(DatabaseBackend& backend, ConnectionString::Kind kind);

}  // namespace vistrand
