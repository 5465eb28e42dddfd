/*
 * Gathers the site's watch counters and states into the JSON that the status command shows.
 * SiteStatusDocument reads them from the SiteWatch as the document is built and nests them in
 * three objects, taking the database server and the hosts from their own document functions. Times
 * go through StatusTime, so a time that was never set is null.
 */
#include "watch/StatusDocument.h"

#include "foundation/Clock.h"
#include "watch/HostSharesWatch.h"
#include "watch/SiteWatch.h"

namespace vistrand {

// Qt writes a plain local time in ISODate form without an offset, hence the conversion first:
// 14:00 at two hours ahead ends in "T14:00:00+02:00".
QJsonValue StatusTime(const QDateTime& time) {
  // With its offset from UTC, so that a reader elsewhere reads the same instant.
  return time.isValid() ? QJsonValue(time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate))
                        : QJsonValue(QJsonValue::Null);
}

QJsonObject SiteStatusDocument(const SiteWatch& watch) {
  // Read once, so that the null check and the age use the same instant. 1500 ms give an age of
  // 1.5, and an instant ahead of the clock gives 0.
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
      {QStringLiteral("since"), StatusTime(database.since)},
      {QStringLiteral("last_failure"), database.lastFailure},
      {QStringLiteral("server"), DatabaseServerDocument(watch.databaseServer.Current())},
  };
  return QJsonObject{
      {QStringLiteral("outbox"), outbox},
      {QStringLiteral("host_database"), hostDatabase},
      {QStringLiteral("hosts"), HostSharesDocument(WatchedHostShares())},
  };
}

}  // namespace vistrand
