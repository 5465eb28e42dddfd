#include "components/dvrcontrol/LinkKeepAlive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QAbstractSocket>
#include <QVariant>

namespace vistrand {

bool EnableTcpKeepAlive(QAbstractSocket& socket, int idleSeconds, int intervalSeconds, int probes) {
  socket.setSocketOption(QAbstractSocket::KeepAliveOption, QVariant(1));
  const qintptr descriptor = socket.socketDescriptor();
  if (descriptor < 0) return false;
  const int fd = static_cast<int>(descriptor);
  bool ok = true;
  ok &= ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0;
  ok &= ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) == 0;
  ok &= ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0;
  return ok;
}

}  // namespace vistrand
