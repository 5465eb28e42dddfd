#pragma once

#include <QString>

#include "host/HostConfiguration.h"

namespace vistrand::host {

// Reads the built-in host's INI file (QSettings IniFormat) and checks every
// value, collecting one clear message per fault instead of stopping at the
// first. Sections: [database], [workstations], [time_zones], [host] and one
// [dvr.<label>] per DVR (docs/configuration.md lists every key).
ConfigurationReading ReadHostConfiguration(const QString& path);

}  // namespace vistrand::host
