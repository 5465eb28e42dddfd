#pragma once

#include "timesync/RegistryTree.h"
#include "timesync/TimeZoneSourceSettings.h"

namespace vistrand {

// The registry keys that the time-zone table is read from, from the source
// that the settings name: the zone keys and the machine's current zone. The
// machine's zone is the Windows zone of the system's own zone, unless a
// registry export holds the TimeZoneInformation key itself. A source that
// can't be read is logged and gives a tree without the zone keys.
RegistryTree LoadTimeZoneRegistry(const TimeZoneSourceSettings& settings);

// The export file a configured path names: a relative path is taken from the program folder.
QString RegistryExportFilePath(const QString& configuredPath);

}  // namespace vistrand
