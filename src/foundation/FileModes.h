#pragma once

#include <QFile>
#include <QString>

namespace vistrand {

// The files the program creates hold user names, addresses and encrypted
// passwords: they are created for the service's user alone (and its group,
// for the logs), whatever the umask says: open them with
// QFile::open(mode, kOwnerOnlyFile or kGroupReadableFile). A file that exists keeps its mode:
// an administrator (or logrotate) may have chosen another.
inline constexpr QFileDevice::Permissions kOwnerOnlyFile{QFileDevice::ReadOwner | QFileDevice::WriteOwner};
inline constexpr QFileDevice::Permissions kGroupReadableFile{
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup};

// Creates an empty file with permissions when there is none at path, for a
// file that a library opens itself (an SQLite database); false when it cannot.
bool CreateWithPermissions(const QString& path, QFileDevice::Permissions permissions);

// Narrows the process's umask so that nothing it creates is readable by
// others (a umask of 027 at least); called first by the programs.
void NarrowProcessUmask();

}  // namespace vistrand
