// The service run with few descriptors: every listener pauses while they are
// exhausted, without spinning, and accepts again once they are free.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QTcpSocket>
#include <memory>
#include <vector>

#include "client/EventWait.h"
#include "client/WorkstationClient.h"
#include "watch/HttpExchange.h"
#include "watch/WatchedSite.h"

namespace vistrand::test {
namespace {

constexpr rlim_t kServiceDescriptors = 160;

// The user and system seconds the process has used, from /proc.
double CpuSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
  return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

class DescriptorExhaustionTest : public WatchedSite {
 protected:
  ReservedPort metricsPort_;
};

TEST_F(DescriptorExhaustionTest, EveryListenerPausesWithoutSpinningAndAcceptsAgainOnceDescriptorsAreFree) {
#if defined(__SANITIZE_ADDRESS__)
  // A sanitized service's own checks read memory through a pipe, which a process out of
  // descriptors cannot open: every virtual call would read as a fault. The plain build runs it.
  GTEST_SKIP() << "not under the sanitizers: their checks need the descriptors this test takes away";
#endif
  build(kAllThree, "[metrics]\nport=" + QByteArray::number(metricsPort_.port()) + "\n");
  service_.setChildProcessModifier([] {
    const rlimit limit{kServiceDescriptors, kServiceDescriptors};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  });
  startService();
  ASSERT_TRUE(serviceSaid(QStringLiteral("3 of 3 DVR(s) started"), 30000)) << serviceOutput().toStdString();
  // Workstations (no secret on loopback: each one is served at once) until the service has no descriptor
  // left.
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  for (int i = 0; i < 3 * 64; ++i) {
    auto& client = clients.emplace_back(std::make_unique<QTcpSocket>());
    client->connectToHost(QHostAddress::LocalHost, listenPorts_[std::size_t(i % 3)]->port());
  }
  ASSERT_TRUE(
      ws::WaitUntil([&] { return MainLogHas(QStringLiteral("accept failed: Too many open files")); }, 20000))
      << mainLogLines().join(u'\n').toStdString();
  // The metrics endpoint's and the status socket's listeners meet the same shortage and wait.
  HttpExchange(metricsPort_.port(), "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  const StatusRun starved = status();
  // Paused, not spinning: the waiting connections do not wake the loop again and again.
  const double cpuBefore = CpuSeconds(service_.processId());
  ws::WaitUntil([] { return false; }, 1000);
  EXPECT_LT(CpuSeconds(service_.processId()) - cpuBefore, 0.5);
  clients.clear();
  // Descriptors free again: every listener accepts by itself.
  EXPECT_TRUE(ws::WaitUntil([&] { return MainLogHas(QStringLiteral(" accepts again after ")); }, 10000));
  for (const auto& port : listenPorts_) {
    ws::WorkstationClient workstation;
    workstation.ConnectTo(QHostAddress::LocalHost, port->port());
    EXPECT_TRUE(ws::WaitUntil([&] { return workstation.IsReady(); }, 10000)) << port->port();
  }
  const QByteArray metrics = HttpExchange(metricsPort_.port(), "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_TRUE(metrics.startsWith("HTTP/1.1 200 OK")) << metrics.left(200).toStdString();
  const StatusRun status = this->status();
  EXPECT_TRUE(status.out.contains(QStringLiteral("Lobby")))
      << status.out.toStdString() << status.err.toStdString() << " (while starved: exit " << starved.exitCode
      << ")";
  EXPECT_EQ(service_.state(), QProcess::Running);
}

}  // namespace
}  // namespace vistrand::test
