/*
 * Remembers the database server last reported by a connection and presents it to readers. Reached
 * compares a report with the stored server under the mutex and replaces it on a change; Current
 * returns a copy, so the JSON and label functions below format it without the lock.
 */
#include "watch/DatabaseServerWatch.h"

#include <QJsonObject>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "watch/PrometheusText.h"

namespace vistrand {

void DatabaseServerWatch::Reached(const QString& address, const QString& role) {
  std::optional<DatabaseServer> before;
  {
    // The block ends the lock before the log line is written, so a slow log does not hold up other
    // threads.
    std::lock_guard lock(mutex_);
    // A reconnect to the same server in the same role ends here, which keeps the original since.
    if (current_ && current_->address == address && current_->role == role) return;
    before = current_;
    current_ = DatabaseServer{address, role, CurrentLocalTime()};
  }
  // The first server is the one the start names; a change is a decision worth its line.
  if (before)
    LogAlwaysEventFile(QStringLiteral("Vistrand, HostDatabase() the connections now reach ") + address +
                       QStringLiteral(" (") + role + QStringLiteral("); before, ") + before->address +
                       QStringLiteral(" (") + before->role + u')');
}

std::optional<DatabaseServer> DatabaseServerWatch::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

QJsonValue DatabaseServerDocument(const std::optional<DatabaseServer>& server) {
  if (!server) return QJsonValue(QJsonValue::Null);
  // Qt writes a plain local time in ISO form without its offset; the conversion makes the text end
  // in one, such as +02:00.
  return QJsonObject{
      {QStringLiteral("address"), server->address},
      {QStringLiteral("role"), server->role},
      {QStringLiteral("since"),
       server->since.toOffsetFromUtc(server->since.offsetFromUtc()).toString(Qt::ISODate)},
  };
}

QString DatabaseServerLabels(const DatabaseServer& server) {
  return QStringLiteral("address=\"") + PrometheusLabelValue(server.address) + QStringLiteral("\",role=\"") +
         PrometheusLabelValue(server.role) + u'"';
}

}  // namespace vistrand
