#include "timesync/TimeSyncSettings.h"

#include "foundation/FailureTrap.h"
#include "foundation/NumberText.h"

namespace vistrand {

TimeSyncSettings TimeSyncSettings::FromConfiguration(const QStringList& sCommands) {
  if (sCommands.size() <= 13) {
    Raise(QStringLiteral("Subscript out of range: the configuration has ") +
          QString::number(sCommands.size()) + QStringLiteral(" entries"));
  }
  TimeSyncSettings settings;
  settings.blnTimeSyncEnabled = sCommands[11] == QLatin1String("1");
  settings.iTimeSyncInterval = ToInteger16(sCommands[12]);
  settings.TimeZone = sCommands[13];
  return settings;
}

}  // namespace vistrand
