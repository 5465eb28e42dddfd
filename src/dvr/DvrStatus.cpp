#include "dvr/DvrStatus.h"

#include <QJsonArray>
#include <algorithm>

#include "dvr/DvrTable.h"
#include "foundation/Clock.h"
#include "watch/PrometheusExposition.h"
#include "watch/PrometheusText.h"
#include "watch/StatusDocument.h"

namespace vistrand {
namespace {

QJsonObject DvrDocument(const DvrWatch& dvr, std::int64_t nowMs) {
  QJsonObject document{
      {QStringLiteral("id"), dvr.id},
      {QStringLiteral("name"), dvr.name},
      {QStringLiteral("address"), dvr.address},
      {QStringLiteral("state"), DvrLinkStateText(dvr.state)},
      {QStringLiteral("since"), StatusTime(dvr.since)},
      {QStringLiteral("next_attempt"), StatusTime(dvr.nextAttempt)},
      {QStringLiteral("failure"), dvr.failure},
      {QStringLiteral("login"), dvr.loginUser},
      {QStringLiteral("login_holder"), dvr.loginHolder},
      {QStringLiteral("last_event_time"), StatusTime(dvr.lastEventTime)},
      {QStringLiteral("last_event_type"), dvr.lastEventType},
      {QStringLiteral("reconnects_today"), dvr.reconnectsToday},
      {QStringLiteral("workstations"), dvr.workstations},
  };
  document.insert(QStringLiteral("last_text_age_seconds"),
                  dvr.lastTextMs < 0 ? QJsonValue(QJsonValue::Null)
                                     : QJsonValue(static_cast<double>(nowMs - dvr.lastTextMs) / 1000.0));
  return document;
}

QString DvrLabels(const DvrWatch& dvr) {
  return QStringLiteral("dvr_id=\"") + PrometheusLabelValue(dvr.id) + QStringLiteral("\",dvr_name=\"") +
         PrometheusLabelValue(dvr.name) + u'"';
}

void DvrMetrics(Exposition& out, const std::vector<DvrWatch>& dvrs) {
  const std::int64_t nowMs = MonotonicMilliseconds();
  out.Metric("vistrand_dvr_logged_in", "gauge", "1 while the DVR's connection is logged in, else 0.");
  for (const DvrWatch& dvr : dvrs) out.Sample(DvrLabels(dvr), dvr.state == DvrLinkState::LoggedIn ? 1 : 0);
  out.Metric("vistrand_dvr_standby", "gauge",
             "1 while every login of the DVR is held by another live host (it serves the DVR), else 0.");
  for (const DvrWatch& dvr : dvrs) out.Sample(DvrLabels(dvr), dvr.state == DvrLinkState::Standby ? 1 : 0);
  out.Metric("vistrand_dvrs", "gauge", "DVRs of this host by the state of their link.");
  for (const DvrLinkState state :
       {DvrLinkState::NotStarted, DvrLinkState::Connecting, DvrLinkState::LoggedIn, DvrLinkState::Retrying,
        DvrLinkState::Standby, DvrLinkState::Closing, DvrLinkState::Closed}) {
    const auto inState =
        std::count_if(dvrs.begin(), dvrs.end(), [&](const DvrWatch& d) { return d.state == state; });
    out.Sample(QStringLiteral("state=\"") + DvrLinkStateText(state).replace(u' ', u'_') + u'"',
               static_cast<double>(inState));
  }
  out.Metric("vistrand_dvr_last_text_age_seconds", "gauge",
             "Seconds since the DVR last sent a text (an answer or an event report).");
  for (const DvrWatch& dvr : dvrs)
    if (dvr.lastTextMs >= 0) out.Sample(DvrLabels(dvr), static_cast<double>(nowMs - dvr.lastTextMs) / 1000.0);
  out.Metric("vistrand_dvr_reconnects_total", "counter",
             "Connection attempts to the DVR after a failure or a lost link.");
  for (const DvrWatch& dvr : dvrs) out.Sample(DvrLabels(dvr), static_cast<double>(dvr.reconnects));
  out.Metric("vistrand_workstation_clients", "gauge", "Workstations connected to the DVR's server object.");
  for (const DvrWatch& dvr : dvrs) out.Sample(DvrLabels(dvr), dvr.workstations);
}

}  // namespace

QJsonObject StatusDocument(const DvrTable& table, const SiteWatch& watch) {
  const std::int64_t nowMs = MonotonicMilliseconds();
  QJsonArray dvrs;
  bool allLoggedIn = true;
  bool allServed = true;  // logged in here, or served by a live holder elsewhere
  for (const DvrWatch& dvr : table.Dvrs()) {
    dvrs.append(DvrDocument(dvr, nowMs));
    allLoggedIn = allLoggedIn && dvr.state == DvrLinkState::LoggedIn;
    allServed = allServed && (dvr.state == DvrLinkState::LoggedIn || dvr.state == DvrLinkState::Standby);
  }
  QJsonObject document = SiteStatusDocument(watch);
  document.insert(QStringLiteral("dvrs"), dvrs);
  document.insert(QStringLiteral("all_logged_in"), allLoggedIn && !dvrs.isEmpty());
  document.insert(QStringLiteral("all_served"), allServed && !dvrs.isEmpty());
  return document;
}

QByteArray PrometheusText(const DvrTable& table, const SiteWatch& watch) {
  Exposition out;
  DvrMetrics(out, table.Dvrs());
  return out.Text() + SitePrometheusText(watch);
}

}  // namespace vistrand
