#pragma once

#include <QString>

#include "host/HostConfiguration.h"

namespace vistrand::host {

// Reads the built-in host's INI file (QSettings IniFormat) and checks every
// value, collecting one clear message per fault instead of stopping at the
// first. Sections: [database], [workstations], [time_zones], [host] and one
// [dvr.<label>] per DVR (docs/configuration.md lists every key).
// The D-Bus service reads the same file for its own settings: the host
// product hands over the database, the DVRs and, if it likes, its own
// encryption object, so no [database] key nor [dvr.*] section is required
// there (and DVR sections are ignored).
enum class ConfigurationUse { BuiltInHost, DbusService };

ConfigurationReading ReadHostConfiguration(const QString& path,
                                           ConfigurationUse use = ConfigurationUse::BuiltInHost);

}  // namespace vistrand::host
