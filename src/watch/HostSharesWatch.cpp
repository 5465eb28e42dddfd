/*
 * Holds the latest host-share figures for the process and formats them as a JSON object and as
 * metrics text. WatchHostShares replaces the whole set under a mutex and WatchedHostShares copies
 * it out, so a reader never sees half of an update. The two formatting functions work on the set
 * they are given and take no lock.
 */
#include "watch/HostSharesWatch.h"

#include <QJsonArray>
#include <mutex>

#include "foundation/ProcessParts.h"

namespace vistrand {
namespace {

struct Watched {
  std::mutex mutex;
  HostSharesFigures figures;
};

Watched& Shared() { return ProcessPart<Watched>(); }

}  // namespace

void WatchHostShares(const HostSharesFigures& figures) {
  Watched& watched = Shared();
  const std::lock_guard lock(watched.mutex);
  // The whole set is replaced, so the caller must fill in all fields; one left out goes back to
  // its default.
  watched.figures = figures;
}

HostSharesFigures WatchedHostShares() {
  Watched& watched = Shared();
  const std::lock_guard lock(watched.mutex);
  return watched.figures;
}

QJsonObject HostSharesDocument(const HostSharesFigures& figures) {
  // On 64-bit Linux std::int64_t is long while qint64 is long long, so handovers is cast to pick
  // one QJsonValue constructor.
  return QJsonObject{
      {QStringLiteral("known"), figures.known},
      {QStringLiteral("live"), figures.hostsLive},
      {QStringLiteral("names"), QJsonArray::fromStringList(figures.hosts)},
      {QStringLiteral("share"), figures.share},
      {QStringLiteral("serving"), figures.serving},
      {QStringLiteral("configured"), figures.configured},
      {QStringLiteral("handovers"), static_cast<qint64>(figures.handovers)},
  };
}

QString HostSharesMetrics(const HostSharesFigures& figures) {
  QString text;
  const auto metric = [&text](const char* name, const char* type, const char* help, double value) {
    const QString metricName = QString::fromLatin1(name);
    text += QStringLiteral("# HELP ") + metricName + u' ' + QString::fromLatin1(help) + u'\n';
    text += QStringLiteral("# TYPE ") + metricName + u' ' + QString::fromLatin1(type) + u'\n';
    // Fifteen digits keep large counts whole: 1234567 is written as it is, where Qt's default of
    // six would give 1.23457e+06.
    text += metricName + u' ' + QString::number(value, 'g', 15) + u'\n';
  };
  metric("vistrand_hosts_live", "gauge",
         "Live hosts on the host database (their heartbeat rows), this one included; 1 before the first "
         "heartbeat is read.",
         figures.hostsLive);
  metric("vistrand_dvr_share", "gauge", "The number of DVRs this host takes as its fair share.",
         figures.share);
  metric("vistrand_dvr_handovers_total", "counter", "DVRs this host handed over to a host below its share.",
         static_cast<double>(figures.handovers));
  return text;
}

}  // namespace vistrand
