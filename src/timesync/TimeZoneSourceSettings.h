#pragma once

#include <QString>
#include <optional>

namespace vistrand {

// Where the time-zone table comes from (docs/time-zones.md).
enum class TimeZoneSourceKind {
  Icu,             // generated from the system's time-zone data
  RegistryExport,  // a .reg export of the Windows "Time Zones" key
};

struct TimeZoneSourceSettings {
  TimeZoneSourceKind kind = TimeZoneSourceKind::Icu;
  QString registryExportPath;  // relative paths are taken from the program folder

  // The setting's texts "ICU" and "RegistryExport", without regard to case; nullopt for any other.
  static std::optional<TimeZoneSourceKind> KindFromText(const QString& text);
};

}  // namespace vistrand
