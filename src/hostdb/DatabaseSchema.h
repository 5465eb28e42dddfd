#pragma once

#include <QString>
#include <cstdint>

#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseBackend.h"

namespace vistrand {

// The schema version this program reads and writes; a database recording any
// other version is refused (an older one names "vistrand db upgrade").
inline constexpr std::int32_t kSchemaVersion = 3;

// Raises a Failure unless the database records kSchemaVersion.
void CheckSchemaVersion(DatabaseBackend& backend);

// The folder that holds the schema files (sqlite/ and postgresql/): the first
// of VISTRAND_DB_FILES, <program folder>/db, <executable folder>/db,
// <executable folder>/../share/vistrand/db and, for a program run from the
// build tree, the source checkout's db/. Raises a Failure when none holds them.
QString SchemaFolder();

// Creates the host schema and its procedures in the database, or brings the
// procedures of a database of this version up to date; tables and rows stay.
// Raises a Failure for a database of another version.
void InitializeSchema(DatabaseBackend& backend, ConnectionString::Kind kind);

// Brings a database of an older schema version to kSchemaVersion, keeping
// every row, in one transaction (all or nothing), and replaces its
// procedures. Returns the version the database had; a database of this
// version only has its procedures brought up to date. Raises a Failure for a
// database without a Vistrand schema or of a newer version.
std::int32_t UpgradeSchema(DatabaseBackend& backend, ConnectionString::Kind kind);

}  // namespace vistrand
