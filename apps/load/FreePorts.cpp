#include "load/FreePorts.h"

#include <QRandomGenerator>
#include <QTcpServer>

#include "foundation/FailureTrap.h"

namespace vistrand::load {
namespace {

bool Free(quint16 port) {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, port);
}

}  // namespace

quint16 FreeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) Raise(QStringLiteral("no free port on 127.0.0.1"));
  return probe.serverPort();
}

quint16 FreePortRun(int count) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const auto first = quint16(QRandomGenerator::global()->bounded(20000, 60000 - count));
    int free = 0;
    while (free < count && Free(quint16(first + free))) ++free;
    if (free == count) return first;
  }
  Raise(QStringLiteral("no %1 consecutive free ports on 127.0.0.1").arg(count));
}

}  // namespace vistrand::load
