#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <mutex>
#include <optional>

namespace vistrand {

// The host database server the process's connections reach: where it is and
// what it is.
struct DatabaseServer {
  QString address;  // "host:port" (PostgreSQL), or the database file (SQLite)
  QString role;     // "primary", "standby" (a server in recovery), or "file"
  QDateTime since;  // local time the connections first reached it
};

// Which server the process writes to, fed by every connection when it is
// made (and by a PostgreSQL connection whose server changes role under it),
// from any thread. After a reconnect to another server (a promoted standby)
// it says so once in the main log.
class DatabaseServerWatch {
 public:
  void Reached(const QString& address, const QString& role);
  std::optional<DatabaseServer> Current() const;

 private:
  mutable std::mutex mutex_;
  std::optional<DatabaseServer> current_;
};

// The server for the status document: address, role and since; null before any connection.
QJsonValue DatabaseServerDocument(const std::optional<DatabaseServer>& server);
// The labels of the metric that names it.
QString DatabaseServerLabels(const DatabaseServer& server);

}  // namespace vistrand
