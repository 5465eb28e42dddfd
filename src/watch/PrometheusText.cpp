/*
 * Renders the site's figures as one metrics text. SitePrometheusText walks through the watch's
 * counters, gauges and histograms, adds the process's own figures and ends with the host shares.
 * The small helpers write a header and its single unlabelled sample together; metrics with labels
 * or buckets call Metric first and add their samples after it. Figures are read one after another
 * without a common lock, so related numbers may come from slightly different moments.
 */
#include "watch/PrometheusText.h"

#include <QDateTime>
#include <algorithm>

#include "foundation/Clock.h"
#include "foundation/VistrandVersion.h"
#include "watch/HostSharesWatch.h"
#include "watch/ProcessFigures.h"
#include "watch/PrometheusExposition.h"
#include "watch/SiteWatch.h"

namespace vistrand {
namespace {

void Counter(Exposition& out, const char* name, const char* help, double value) {
  out.Metric(name, "counter", help);
  out.Sample({}, value);
}

// Reads the counter once and passes the number to the overload above.
void Counter(Exposition& out, const char* name, const char* help, const WatchCounter& counter) {
  Counter(out, name, help, static_cast<double>(counter.Value()));
}

void Gauge(Exposition& out, const char* name, const char* help, double value) {
  out.Metric(name, "gauge", help);
  out.Sample({}, value);
}

// The process's own figures under the names every Prometheus client library gives them, and the build.
void ProcessMetrics(Exposition& out) {
  // Taken once for all the lines below, because a call reads several /proc files and counts the
  // open descriptors.
  const ProcessFigures process = OwnProcessFigures();
  Counter(out, "process_cpu_seconds_total", "Total user and system CPU time spent in seconds.",
          process.cpuSeconds);
  Gauge(out, "process_resident_memory_bytes", "Resident memory size in bytes.", process.residentBytes);
  Gauge(out, "process_virtual_memory_bytes", "Virtual memory size in bytes.", process.virtualBytes);
  Gauge(out, "process_open_fds", "Number of open file descriptors.", process.openDescriptors);
  // The maximum stays 0 when the limit cannot be read or is unlimited; the metric is then left
  // out, since a 0 would read as a limit of no descriptors.
  if (process.maxDescriptors > 0)
    Gauge(out, "process_max_fds", "Maximum number of open file descriptors.", process.maxDescriptors);
  Gauge(out, "process_start_time_seconds", "Start time of the process since unix epoch in seconds.",
        process.startTimeSeconds);
  out.Metric("vistrand_build_info", "gauge",
             "Always 1; the program's version and the Qt it runs on as labels.");
  // A sample's value can only be a number, so the version texts travel as labels on a constant 1.
  out.Sample(QStringLiteral("version=\"") + PrometheusLabelValue(QString::fromLatin1(kVersion)) +
                 QStringLiteral("\",qt_version=\"") + PrometheusLabelValue(QString::fromLatin1(qVersion())) +
                 u'"',
             1);
}

}  // namespace

QString PrometheusLabelValue(const QString& value) {
  QString escaped;
  escaped.reserve(value.size());
  // One pass over the original characters, so a backslash added here is not escaped again: a"b
  // becomes a\"b, and a\b becomes a\\b.
  for (const QChar c : value) {
    if (c == u'\\')
      escaped += QStringLiteral("\\\\");
    else if (c == u'"')
      escaped += QStringLiteral("\\\"");
    else if (c == u'\n')
      escaped += QStringLiteral("\\n");
    else
      escaped += c;
  }
  return escaped;
}

QByteArray SitePrometheusText(const SiteWatch& watch) {
  Exposition out;
  // The header is written once, outside the loop, because all event numbers are samples of one
  // metric. Before the first event it stands without samples.
  out.Metric("vistrand_host_events_sent_total", "counter", "Events sent to the host, by event number.");
  // HostEvents returns a copy, so the watch's lock is not held while the lines are formatted. The
  // map is sorted, which gives the samples in rising event number.
  for (const auto& [number, count] : watch.HostEvents())
    out.Sample(QStringLiteral("event=\"") + QString::number(number) + u'"', static_cast<double>(count));

  Counter(out, "vistrand_alarm_rows_journaled_total", "Alarm rows written to the journal.",
          watch.alarmRowsJournaled);
  Counter(out, "vistrand_alarm_rows_delivered_total", "Alarm rows delivered to the host database.",
          watch.alarmRowsDelivered);
  Counter(out, "vistrand_alarm_rows_dead_lettered_total",
          "Alarm rows set aside as dead letters after their delivery attempts ran out.",
          watch.alarmRowsDeadLettered);
  Gauge(out, "vistrand_outbox_rows", "Alarm rows journaled and not yet delivered.",
        static_cast<double>(watch.outboxDepth.Value()));
  const QDateTime oldest = watch.OutboxOldest();
  // A row journaled 2500 ms ago gives 2.5. The lower bound of 0 covers a clock set back since
  // then, which would make the age negative; an invalid time means no row waits.
  Gauge(out, "vistrand_outbox_oldest_age_seconds",
        "Age of the oldest undelivered alarm row; 0 when none waits.",
        oldest.isValid() ? std::max<double>(0, oldest.msecsTo(CurrentLocalTime()) / 1000.0) : 0.0);
  Gauge(out, "vistrand_outbox_dead_letters", "Alarm rows set aside as dead letters now.",
        static_cast<double>(watch.deadLetters.Value()));
  Gauge(out, "vistrand_alarm_rows_not_durable",
        "Alarm rows held in memory because the journal cannot take them now.",
        static_cast<double>(watch.alarmRowsNotDurable.Value()));
  Counter(out, "vistrand_alarm_rows_lost_total",
          "Alarm rows given up: refused past the bound of rows held in memory, or held at stop.",
          watch.alarmRowsLost);

  Counter(out, "vistrand_workstation_authentication_failures_total",
          "Workstation connections whose authentication failed.", watch.authenticationFailures);
  Counter(out, "vistrand_records_refused_total", "Records refused as malformed or oversized.",
          watch.recordsRefused);
  Counter(out, "vistrand_metrics_refusals_total",
          "Connections and requests the metrics endpoint refused (limits, late heads, wrong tokens).",
          watch.metricsRefusals);

  // Compares with the exact text that HostDatabaseCall stores, so the two must change together or
  // the gauge stays at 0. Both "not open" and "failing" count as down.
  Gauge(out, "vistrand_host_database_up", "1 while the last call on the host database succeeded, else 0.",
        watch.HostDatabase().state == QStringLiteral("connected") ? 1 : 0);
  out.Metric("vistrand_host_database_server", "gauge",
             "Always 1; the host database server the connections reach (address, role) as labels.");
  // Before the first connection there is a header but no sample. After a change of server just the
  // new address and role appear, so two servers are never shown at once.
  if (const auto server = watch.databaseServer.Current()) out.Sample(DatabaseServerLabels(*server), 1);
  // Sets the name that the _bucket, _sum and _count lines of the histogram below are built from.
  out.Metric("vistrand_host_database_call_duration_seconds", "histogram",
             "Duration of one stored-procedure call on the host database.");
  out.Histogram(watch.databaseCallDuration.Read());
  out.Metric("vistrand_event_loop_lag_seconds", "histogram",
             "How late the event loop's 100 ms probe timer fired.");
  out.Histogram(watch.eventLoopLag.Read());
  ProcessMetrics(out);
  // The host shares bring their own header lines, and the text before them ends in a line feed, so
  // the two parts can simply be joined.
  return out.Text() + HostSharesMetrics(WatchedHostShares()).toUtf8();
}

}  // namespace vistrand
