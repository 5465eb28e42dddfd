/*
 * Supplies the key tree that the time-zone table is built from, either read from an export file or
 * generated for the current local time, and then makes sure that it names the machine's zone. A
 * source that fails gives an empty tree, which still receives the machine's zone; the table build
 * then reports the absent zone keys.
 */
#include "timesync/TimeZoneSource.h"

#include <QDir>

#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/ProgramFolder.h"
#include "timesync/IcuTimeZoneKeys.h"
#include "timesync/RegistryExportReader.h"
#include "timesync/SystemTimeZone.h"
#include "timesync/TimeZoneRegistryKeys.h"

namespace vistrand {
namespace {

RegistryTree RegistryExportKeys(const QString& configuredPath) {
  // Checked first because an empty path counts as relative and would be resolved against the
  // program folder.
  if (configuredPath.trimmed().isEmpty()) {
    LogError(QStringLiteral("modTimeZone, LoadTimeZoneRegistry"),
             QStringLiteral("the time zones come from a registry export, but no export file is set"),
             __LINE__);
    return {};
  }
  return RegistryExportReader::ReadFile(RegistryExportFilePath(configuredPath)).value_or(RegistryTree());
}

}  // namespace

// CurrentTableOrigin resolves the path through this function too, so the file whose changes are
// noticed is the file that is read.
QString RegistryExportFilePath(const QString& configuredPath) {
  return QDir::isRelativePath(configuredPath) ? JoinPath(ProgramFolder(), configuredPath) : configuredPath;
}

RegistryTree LoadTimeZoneRegistry(const TimeZoneSourceSettings& settings) {
  RegistryTree tree = settings.kind == TimeZoneSourceKind::RegistryExport
                          ? RegistryExportKeys(settings.registryExportPath)
                          : IcuTimeZoneKeys(CurrentLocalTime());
  // A machine key that came with the export wins over the system's own zone.
  if (!tree.hasKey(kTimeZoneInformationKey)) {
    const QString systemZone = SystemTimeZoneId();
    const QString machineZone = WindowsZoneId(systemZone);
    if (machineZone.isEmpty()) {
      LogError(
          QStringLiteral("modTimeZone, LoadTimeZoneRegistry"),
          QStringLiteral("the system's time zone \"") + systemZone +
              QStringLiteral("\" has no Windows zone, so the machine's zone can't be found in the table"),
          __LINE__);
    }
    // The same name goes under both value names, so SortList finds it whichever one it reads. An
    // empty name matches no zone there.
    tree.setValue(kTimeZoneInformationKey, kTimeZoneKeyNameValue, RegistryValue::Text(machineZone));
    tree.setValue(kTimeZoneInformationKey, kStandardNameValue, RegistryValue::Text(machineZone));
  }
  return tree;
}

}  // namespace vistrand
