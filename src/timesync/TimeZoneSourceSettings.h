#pragma once

#include <QString>

namespace vistrand {

// Where the time-zone table comes from ([time_zones] in docs/configuration.md, docs/time-zones.md).
enum class TimeZoneSourceKind {
  Icu,             // generated from the system's time-zone data
  RegistryExport,  // a .reg export of the Windows "Time Zones" key
};

struct TimeZoneSourceSettings {
  TimeZoneSourceKind kind = TimeZoneSourceKind::Icu;
  QString registryExportPath;  // relative paths are taken from the program folder
};

}  // namespace vistrand
