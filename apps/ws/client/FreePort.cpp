/*
 * Lets the system pick a loopback port, released on return; 0 means failure.
 */
#include "client/FreePort.h"

#include <QHostAddress>
#include <QTcpServer>

namespace vistrand::ws {

quint16 FreeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

}  // namespace vistrand::ws
