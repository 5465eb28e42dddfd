#pragma once

#include <QIODevice>
#include <QObject>
#include <QString>

#include "foundation/KeptOpenFile.h"
#include "host/HostConfiguration.h"
#include "host/HostEvent.h"

namespace vistrand::host {

// The built-in host's own event log: every call the system makes on a host
// object, and every event record a server object sends its workstations,
// becomes one line in a file under the program folder ("HostEvents.log") and,
// when a JSON device is given, one JSON object per line on it. The file is
// held open between entries and opened again once its path names another
// file, so it can be rotated by renaming; it also rotates itself: a file that reached its size limit is
// renamed aside
// ("HostEvents.log.YYYYMMDD-HHMMSS-mmm") and only the newest such files are
// kept, so that a flooding DVR cannot fill the disk through it.
class HostEventLog : public QObject {
  Q_OBJECT
 public:
  explicit HostEventLog(QString path, QIODevice* json = nullptr, EventLogLimits limits = {},
                        QObject* parent = nullptr);

  // Records the event; DVR passwords in its texts are masked first.
  void write(HostEvent event);
  // The event record (44) that server object serverId sent its workstations.
  void writeWorkstationEvent(const QString& serverId, const QString& record);

  const QString& path() const { return path_; }
  void setLimits(const EventLogLimits& limits) { limits_ = limits; }
  // The file line without its time stamp: subject ": " call "(" name=value, … ")",
  // control characters shown in caret form (the record start code 24 as ^X).
  static QString PlainText(const HostEvent& event);
  static QByteArray JsonLine(const HostEvent& event);

 signals:
  void written(const vistrand::host::HostEvent& event);

 private:
  void rotate(qint64 size);

  QString path_;
  KeptOpenFile file_;
  QIODevice* json_;
  EventLogLimits limits_;
};

// HostEvents.log in the program folder.
QString DefaultHostEventLogPath();
// The files renamed aside by the log's own rotation, oldest first.
QStringList RotatedHostEventLogs(const QString& path);

}  // namespace vistrand::host
