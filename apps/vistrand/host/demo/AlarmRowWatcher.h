#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

#include "hostdb/DatabaseConnection.h"

namespace vistrand::host {

// Watches a DVR's alarm rows on a connection of its own and reports each new
// row once, as the server object writes it. Rows present at the first look
// are taken as known.
class AlarmRowWatcher : public QObject {
  Q_OBJECT
 public:
  AlarmRowWatcher(const QString& connectionString, std::int32_t dvrConfigKey, QObject* parent = nullptr);

  void start(int intervalMs = 1000);
  // The timer's handler: one look at the table.
  void poll();

 signals:
  void rowWritten(const QString& id, const QString& cameraName, const QString& alarmType,
                  const QString& startTime, const QString& endTime);

 private:
  QString connectionString_;
  std::int32_t dvrConfigKey_;
  DatabaseConnection connection_;
  QTimer timer_;
  qint64 lastId_ = -1;
  bool failedBefore_ = false;
};

}  // namespace vistrand::host
