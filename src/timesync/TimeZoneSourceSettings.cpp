/*
 * Turns a configured text into a source kind, ignoring case and surrounding white space; an
 * unknown or empty text gives nullopt, so the caller decides what follows.
 */
#include "timesync/TimeZoneSourceSettings.h"

namespace vistrand {

std::optional<TimeZoneSourceKind> TimeZoneSourceSettings::KindFromText(const QString& text) {
  const QString value = text.trimmed();
  if (value.compare(QLatin1String("ICU"), Qt::CaseInsensitive) == 0) return TimeZoneSourceKind::Icu;
  if (value.compare(QLatin1String("RegistryExport"), Qt::CaseInsensitive) == 0) {
    return TimeZoneSourceKind::RegistryExport;
  }
  return std::nullopt;
}

}  // namespace vistrand
