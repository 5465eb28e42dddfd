/*
 * Reads the service's metrics over TCP as a scraper would and holds them against the site's state,
 * the process's own figures, the packaged dashboard and promtool. The first test waits until one
 * scrape shows the expected DVR and event series, then runs its later checks on that same text, so
 * they describe a single moment. The second leaves the metrics section out and expects the port to
 * stay silent.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "client/EventWait.h"
#include "foundation/VistrandVersion.h"
#include "watch/HttpExchange.h"
#include "watch/WatchedSite.h"

namespace vistrand::test {
namespace {

class ServiceMetricsTest : public WatchedSite {
 protected:
  QByteArray scrape() { return HttpBody(HttpExchange(metricsPort_.port(), "GET /metrics HTTP/1.1\r\n\r\n")); }
  ReservedPort metricsPort_;
};

// promtool's lint of an exposition: its findings, empty when it has none.
QString PromtoolFindings(const QByteArray& exposition, int& exitCode) {
  QProcess promtool;
  promtool.start(QStringLiteral("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
  // exitCode is left untouched here, so the caller's -1 stands and its check fails.
  if (!promtool.waitForStarted()) return QStringLiteral("promtool did not start");
  promtool.write(exposition);
  // promtool reads to the end of its input; without this it would wait for more until the timeout.
  promtool.closeWriteChannel();
  promtool.waitForFinished(30000);
  exitCode = promtool.exitCode();
  // Both streams are joined, so a finding on either one makes the result non-empty.
  return QString::fromUtf8(promtool.readAllStandardOutput() + promtool.readAllStandardError());
}

TEST_F(ServiceMetricsTest, TheRunningServiceIsScrapedOverTcpAndPassesPromtool) {
  if (QStandardPaths::findExecutable(QStringLiteral("promtool")).isEmpty())
    GTEST_SKIP() << "promtool (Debian package prometheus) is not installed; scripts/install-deps installs it";
  build(kAllThree, "[metrics]\nport=" + QByteArray::number(metricsPort_.port()) + "\n");
  // Taken before the start, to be compared with the start time that the process reports.
  const qint64 startedAt = QDateTime::currentSecsSinceEpoch();
  startService();
  ASSERT_TRUE(serviceSaid(QStringLiteral("3 of 3 DVR(s) started"), 30000)) << serviceOutput().toStdString();
  QByteArray text;
  const QByteArray lobbyIn = "vistrand_dvr_logged_in{dvr_id=\"";
  ASSERT_TRUE(ws::WaitUntil(
      [&] {
        // text is replaced by each scrape, and all three conditions must hold in the same one.
        text = scrape();
        return text.contains("dvr_name=\"Lobby\"} 1\n") && text.contains("vistrand_dvr_reconnects_total") &&
               text.contains("vistrand_host_events_sent_total{event=\"10316\"}");
      },
      30000))
      << text.toStdString();
  EXPECT_TRUE(text.contains("dvr_name=\"Yard\"} 0\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("vistrand_host_events_sent_total{event=\"10322\"} 1\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("# TYPE vistrand_host_database_call_duration_seconds histogram\n"));
  // The probe has been ticking for a while.
  EXPECT_FALSE(text.contains("vistrand_event_loop_lag_seconds_count 0\n")) << text.toStdString();

  // The process's own figures are the service's, and the build says what runs.
  const auto value = [&](const char* name) {
    // Multiline mode lets ^ and $ match at each line. A series with labels has a brace after its
    // name and does not match; a missing one gives -1, which fails the lower bounds below.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^%1 (\\S+)$").arg(QLatin1String(name)),
                           QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(text));
    return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
  };
  EXPECT_NEAR(value("process_start_time_seconds"), double(startedAt), 60) << text.toStdString();
  EXPECT_GT(value("process_resident_memory_bytes"), 1e6);
  EXPECT_GT(value("process_virtual_memory_bytes"), value("process_resident_memory_bytes"));
  EXPECT_GT(value("process_open_fds"), 5);  // its sockets, logs and database files at least
  EXPECT_GE(value("process_max_fds"), value("process_open_fds"));
  EXPECT_GE(value("process_cpu_seconds_total"), 0);
  // qVersion() is the Qt this test runs on, so the service has to run on the same one.
  EXPECT_TRUE(text.contains("vistrand_build_info{version=\"" + QByteArray(kVersion) + "\",qt_version=\"" +
                            QByteArray(qVersion()) + "\"} 1\n"))
      << text.toStdString();

  // Every metric the packaged dashboard queries is one the service gives.
  QFile dashboard(QStringLiteral(VISTRAND_SOURCE_DIR "/packaging/grafana/vistrand-dashboard.json"));
  ASSERT_TRUE(dashboard.open(QIODevice::ReadOnly));
  // The name is matched lazily, so a trailing _bucket falls outside the capture:
  // vistrand_host_database_call_duration_seconds_bucket gives the name without it, as the TYPE
  // line of a histogram has it.
  const QRegularExpression metricName(QStringLiteral("\\b((?:vistrand|process)_[a-z_]+?)(?:_bucket)?\\b"));
  int queried = 0;
  for (auto match = metricName.globalMatch(QString::fromUtf8(dashboard.readAll())); match.hasNext();
       ++queried) {
    const QString name = match.next().captured(1);
    // The space after the name keeps a shorter name from matching the start of a longer one.
    EXPECT_TRUE(text.contains("# TYPE " + name.toUtf8() + ' '))
        << "the dashboard queries " << name.toStdString();
  }
  // Without this a dashboard file in which nothing matched would pass. Repeated names count again.
  EXPECT_GT(queried, 10);

  int exitCode = -1;
  const QString findings = PromtoolFindings(text, exitCode);
  EXPECT_EQ(exitCode, 0) << findings.toStdString();
  // Findings fail the test even when promtool exits with 0.
  EXPECT_TRUE(findings.isEmpty()) << findings.toStdString();
}

TEST_F(ServiceMetricsTest, OffWithoutAMetricsSection) {
  build(kLobbyOnly);
  startService();
  ASSERT_TRUE(serviceSaid(QStringLiteral("1 of 1 DVR(s) started"), 30000)) << serviceOutput().toStdString();
  // The port is reserved but not told to the service. The wait above matters: before the start,
  // silence would prove nothing.
  EXPECT_TRUE(HttpExchange(metricsPort_.port(), "GET /metrics HTTP/1.1\r\n\r\n").isEmpty());
}

}  // namespace
}  // namespace vistrand::test
