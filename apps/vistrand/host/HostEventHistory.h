#pragma once

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace vistrand::host {

// Which lines of HostEvents.log `vistrand events` shows: those written at or
// after since (when valid) and naming the DVR dvr (a server object's ID, when
// not empty).
struct HostEventFilter {
  QDateTime since;
  QString dvr;
  bool audit = false;  // the lines are Audit.log's (AuditLineTime, AuditLineDvr)
  bool matches(QStringView line) const;
};

// --since: a local date and time ("2027-01-02 10:30", "2027-01-02T10:30:00",
// "2027-01-02"), or a span back from now ("90s", "15m", "2h", "7d").
std::optional<QDateTime> ParseSince(const QString& text, const QDateTime& now);

// The parts of one line: "MM/dd/yyyy hh:mm:ss AP", a tab, the subject
// ("callback 1-0-9001") and ": " the call.
QDateTime HostEventLineTime(QStringView line);
QString HostEventLineDvr(QStringView line);

using HostEventLineSink = std::function<void(const QString& line)>;

// The history as it stands: the files the log rotated aside, oldest first, then
// the current one; every whole line the filter keeps goes to sink.
void ReadHostEventHistory(const QString& path, const HostEventFilter& filter, const HostEventLineSink& sink);
// The same for files, read in their order.
void ReadHistoryFiles(const QStringList& files, const HostEventFilter& filter, const HostEventLineSink& sink);

// --follow: what is appended to the current file from now on, also across
// a rotation (a new file from its start). Only whole lines are handed on.
class HostEventFollower : public QObject {
  Q_OBJECT
 public:
  HostEventFollower(QString path, HostEventFilter filter, HostEventLineSink sink, QObject* parent = nullptr);

  // Begins at the current end of the file.
  void start(int intervalMs = 500);
  // The poll timer's handler: reads what came since the last one.
  void poll();

 private:
  void open();
  void readToEnd();

  QString path_;
  HostEventFilter filter_;
  HostEventLineSink sink_;
  QTimer timer_;
  std::unique_ptr<QFile> file_;
  quint64 inode_ = 0;
  QByteArray partial_;
};

}  // namespace vistrand::host
