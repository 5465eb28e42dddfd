#pragma once

#include <QString>

namespace vistrand {

// Keys of the local-machine hive that hold the zone table and the machine's zone.
inline const QString kTimeZonesKeyNT =
    QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones");
inline const QString kTimeZonesKeyWindows =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Time Zones");
inline const QString kTimeZoneInformationKey =
    QStringLiteral("System\\CurrentControlSet\\Control\\TimeZoneInformation");

// Value names of the machine's zone: since major version 6, and before.
inline const QString kTimeZoneKeyNameValue = QStringLiteral("TimeZoneKeyName");
inline const QString kStandardNameValue = QStringLiteral("StandardName");

}  // namespace vistrand
