#pragma once

#include <QString>
#include <optional>

namespace vistrand::host {

// The status socket is believed only when it is what the service made: a
// socket file at its path, not a symbolic link that someone with write access
// to the program folder placed there, answered by a process of the service's
// user.

// Why path cannot be the service's status socket (a symbolic link); nothing
// when it is absent or no link. `vistrand run` refuses to start on it and
// `vistrand status` refuses to read through it.
std::optional<QString> StatusSocketPathFault(const QString& path);

// Why the peer on the connected local socket descriptor is not the service:
// its user (SO_PEERCRED) is neither this process's nor the program folder's
// owner, or its PID is not lockHolder, the PID the program folder's lock
// names (nullopt: no process holds the lock, so no service runs). Nothing
// when it may be believed.
std::optional<QString> StatusPeerFault(qintptr descriptor, std::optional<qint64> lockHolder);

}  // namespace vistrand::host
