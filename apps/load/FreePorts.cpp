#include "load/FreePorts.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include "foundation/FailureTrap.h"

namespace vistrand::load {
namespace {

bool Free(quint16 port) {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, port);
}

// The first port the kernel hands out to outgoing connections. A listening port
// chosen from that range can be taken meanwhile as the source port of a DVR link
// the service opens, and its workstation socket then fails to listen.
int FirstEphemeralPort() {
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (!range.open(QIODevice::ReadOnly)) return 32768;
  bool ok = false;
  const int first =
      QString::fromLatin1(range.readAll()).split(QLatin1Char('\t')).value(0).trimmed().toInt(&ok);
  return ok ? first : 32768;
}

}  // namespace

quint16 FreeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) Raise(QStringLiteral("no free port on 127.0.0.1"));
  return probe.serverPort();
}

quint16 FreePortRun(int count) {
  // Below the ephemeral range when it leaves room, else anywhere above the well-known ports.
  const int low = 10000;
  const int belowEphemeral = FirstEphemeralPort() - count;
  const int high = belowEphemeral > low + count ? belowEphemeral : 60000 - count;
  for (int attempt = 0; attempt < 50; ++attempt) {
    const auto first = quint16(QRandomGenerator::global()->bounded(low, high));
    int free = 0;
    while (free < count && Free(quint16(first + free))) ++free;
    if (free == count) return first;
  }
  Raise(QStringLiteral("no %1 consecutive free ports on 127.0.0.1").arg(count));
}

}  // namespace vistrand::load
