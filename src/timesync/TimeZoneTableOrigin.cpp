/*
 * Collects what a table built now would depend on, without reading any zone data, so that
 * GetTimeZoneList can compare it cheaply with the stored origin.
 */
#include "timesync/TimeZoneTableOrigin.h"

#include <QFileInfo>

#include "foundation/Clock.h"
#include "timesync/SystemTimeZone.h"
#include "timesync/TimeZoneSource.h"

namespace vistrand {

TimeZoneTableOrigin CurrentTableOrigin(const TimeZoneSourceSettings& settings) {
  TimeZoneTableOrigin origin;
  origin.kind = settings.kind;
  origin.registryExportPath = settings.registryExportPath;
  if (settings.kind == TimeZoneSourceKind::RegistryExport &&
      !settings.registryExportPath.trimmed().isEmpty()) {
    const QFileInfo file(RegistryExportFilePath(settings.registryExportPath));
    // A missing file gives size -1 and a null time, so the origin changes as soon as the file
    // appears.
    origin.exportSize = file.exists() ? file.size() : -1;
    origin.exportModified = file.exists() ? file.lastModified() : QDateTime();
  }
  origin.systemZone = SystemTimeZoneId();
  origin.localDay = CurrentLocalTime().date();
  return origin;
}

}  // namespace vistrand
