// vistrand-load's choice of workstation ports.
#include "load/FreePorts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>

namespace vistrand::test {
namespace {

int FirstEphemeralPort() {
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (!range.open(QIODevice::ReadOnly)) return 32768;
  return QString::fromLatin1(range.readAll()).split(QLatin1Char('\t')).value(0).trimmed().toInt();
}

// A port the kernel may give an outgoing connection (a DVR link the service
// opens) could be taken before the service listens on it.
TEST(FreePortsTest, AWorkstationRunLiesBelowThePortsOfOutgoingConnectionsAndIsFree) {
  constexpr int kCount = 256;
  const int first = load::FreePortRun(kCount);
  EXPECT_LE(first + kCount, FirstEphemeralPort());
  for (int port = first; port < first + kCount; ++port) {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, quint16(port))) << port;
  }
}

}  // namespace
}  // namespace vistrand::test
