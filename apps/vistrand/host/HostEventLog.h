#pragma once

#include <QIODevice>
#include <QObject>
#include <QString>

#include "host/HostEvent.h"

namespace vistrand::host {

// The built-in host's own event log: every call the system makes on a host
// object becomes one line in a file under the program folder ("HostEvents.log";
// each entry opens and closes the file, so it can be rotated by renaming) and,
// when a JSON device is given, one JSON object per line on it.
class HostEventLog : public QObject {
  Q_OBJECT
 public:
  explicit HostEventLog(QString path, QIODevice* json = nullptr, QObject* parent = nullptr);

  // Records the event; DVR passwords in its texts are masked first.
  void write(HostEvent event);

  const QString& path() const { return path_; }
  // The file line without its time stamp: object ": " call "(" name=value, … ")",
  // control characters shown in caret form (the record start code 24 as ^X).
  static QString PlainText(const HostEvent& event);
  static QByteArray JsonLine(const HostEvent& event);

 signals:
  void written(const vistrand::host::HostEvent& event);

 private:
  QString path_;
  QIODevice* json_;
};

// HostEvents.log in the program folder.
QString DefaultHostEventLogPath();

}  // namespace vistrand::host
