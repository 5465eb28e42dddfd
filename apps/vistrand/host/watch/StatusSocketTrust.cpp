/*
 * Judges whether a local socket is the service's own: by its path before connecting, and by the
 * process at the other end afterwards. Both functions return the reason against it as text, or
 * nullopt when they find none.
 */
#include "host/watch/StatusSocketTrust.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "foundation/ProgramFolder.h"

namespace vistrand::host {

std::optional<QString> StatusSocketPathFault(const QString& path) {
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it and hide it.
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  if (S_ISLNK(info.st_mode))
    return QStringLiteral("%1 is a symbolic link this service did not make; remove it").arg(path);
  return std::nullopt;
}

std::optional<QString> StatusPeerFault(qintptr descriptor, std::optional<qint64> lockHolder) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer)
    return QStringLiteral("the peer's credentials cannot be read");
  struct stat folder {};
  const bool folderOwner =
      ::stat(QFile::encodeName(ProgramFolder()).constData(), &folder) == 0 && folder.st_uid == peer.uid;
  // The folder's owner also counts, so root (user 0) can ask a service that runs as user 990 if
  // 990 owns the folder.
  if (peer.uid != ::geteuid() && !folderOwner)
    return QStringLiteral("the peer (PID %1) runs as user %2, not as the service's user")
        .arg(peer.pid)
        .arg(peer.uid);
  if (!lockHolder)
    return QStringLiteral("the peer is PID %1, but no process holds the program folder's lock").arg(peer.pid);
  if (peer.pid != *lockHolder)
    return QStringLiteral("the peer is PID %1, not the service's PID %2 that the program folder's lock names")
        .arg(peer.pid)
        .arg(*lockHolder);
  return std::nullopt;
}

}  // namespace vistrand::host
