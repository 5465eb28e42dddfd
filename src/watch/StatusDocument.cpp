#include "watch/StatusDocument.h"

#include <QJsonArray>

#include "foundation/Clock.h"
#include "watch/HostSharesWatch.h"
#include "watch/SiteWatch.h"

namespace vistrand {
namespace {

QJsonValue Time(const QDateTime& time) {
  // With its offset from UTC, so that a reader elsewhere reads the same instant.
  return time.isValid() ? QJsonValue(time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate))
                        : QJsonValue(QJsonValue::Null);
}

QJsonObject DvrDocument(const DvrWatch& dvr, std::int64_t nowMs) {
  QJsonObject document{
      {QStringLiteral("id"), dvr.id},
      {QStringLiteral("name"), dvr.name},
      {QStringLiteral("address"), dvr.address},
      {QStringLiteral("state"), DvrLinkStateText(dvr.state)},
      {QStringLiteral("since"), Time(dvr.since)},
      {QStringLiteral("next_attempt"), Time(dvr.nextAttempt)},
      {QStringLiteral("failure"), dvr.failure},
      {QStringLiteral("login"), dvr.loginUser},
      {QStringLiteral("login_holder"), dvr.loginHolder},
      {QStringLiteral("last_event_time"), Time(dvr.lastEventTime)},
      {QStringLiteral("last_event_type"), dvr.lastEventType},
      {QStringLiteral("reconnects_today"), dvr.reconnectsToday},
      {QStringLiteral("workstations"), dvr.workstations},
  };
  document.insert(QStringLiteral("last_text_age_seconds"),
                  dvr.lastTextMs < 0 ? QJsonValue(QJsonValue::Null)
                                     : QJsonValue(static_cast<double>(nowMs - dvr.lastTextMs) / 1000.0));
  return document;
}

}  // namespace

QJsonObject StatusDocument(const SiteWatch& watch) {
  const std::int64_t nowMs = MonotonicMilliseconds();
  QJsonArray dvrs;
  bool allLoggedIn = true;
  bool allServed = true;  // logged in here, or served by a live holder elsewhere
  for (const DvrWatch& dvr : watch.Dvrs()) {
    dvrs.append(DvrDocument(dvr, nowMs));
    allLoggedIn = allLoggedIn && dvr.state == DvrLinkState::LoggedIn;
    allServed = allServed && (dvr.state == DvrLinkState::LoggedIn || dvr.state == DvrLinkState::Standby);
  }
  const QDateTime oldest = watch.OutboxOldest();
  const QJsonObject outbox{
      {QStringLiteral("depth"), static_cast<qint64>(watch.outboxDepth.Value())},
      {QStringLiteral("oldest_age_seconds"),
       oldest.isValid() ? QJsonValue(std::max<double>(0, oldest.msecsTo(CurrentLocalTime()) / 1000.0))
                        : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("dead_letters"), static_cast<qint64>(watch.deadLetters.Value())},
      {QStringLiteral("journal"), watch.JournalState()},
      {QStringLiteral("not_durable"), static_cast<qint64>(watch.alarmRowsNotDurable.Value())},
      {QStringLiteral("lost"), static_cast<qint64>(watch.alarmRowsLost.Value())},
  };
  const HostDatabaseWatch database = watch.HostDatabase();
  const QJsonObject hostDatabase{
      {QStringLiteral("state"), database.state},
      {QStringLiteral("since"), Time(database.since)},
      {QStringLiteral("last_failure"), database.lastFailure},
      {QStringLiteral("server"), DatabaseServerDocument(watch.databaseServer.Current())},
  };
  return QJsonObject{
      {QStringLiteral("dvrs"), dvrs},
      {QStringLiteral("all_logged_in"), allLoggedIn && !dvrs.isEmpty()},
      {QStringLiteral("all_served"), allServed && !dvrs.isEmpty()},
      {QStringLiteral("outbox"), outbox},
      {QStringLiteral("host_database"), hostDatabase},
      {QStringLiteral("hosts"), HostSharesDocument(WatchedHostShares())},
  };
}

}  // namespace vistrand
