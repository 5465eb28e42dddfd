/*
 * Builds the settings from three configuration texts.
 */
#include "timesync/TimeSyncSettings.h"

#include "foundation/FailureTrap.h"
#include "foundation/NumberText.h"

namespace vistrand {

TimeSyncSettings TimeSyncSettings::FromEntries(const QString& enabled, const QString& interval,
                                               const QString& zone) {
  TimeSyncSettings settings;
  settings.blnTimeSyncEnabled = enabled == QLatin1String("1");
  // A failure here leaves the function before anything is returned, so the caller never gets
  // half-filled settings.
  settings.iTimeSyncInterval = ToInteger16(interval);
  settings.TimeZone = zone;
  return settings;
}

}  // namespace vistrand
