#pragma once

#include <QByteArray>
#include <QObject>
#include <QTextStream>

#include "host/HostEvent.h"

namespace vistrand::host {

// The demo's console: one plain line per host event, per event record sent to
// the workstations, per alarm row written and per report of the simulated DVR,
// each after the time of day.
class DemoConsole : public QObject {
  Q_OBJECT
 public:
  explicit DemoConsole(QTextStream& out, QObject* parent = nullptr);

  void hostEvent(const HostEvent& event);
  void workstationRecord(const QByteArray& record);
  void alarmRow(const QString& id, const QString& cameraName, const QString& alarmType,
                const QString& startTime, const QString& endTime);
  void simulatorReport(const QString& what);
  void say(const QString& text);

  static QString HostEventLine(const HostEvent& event);
  static QString WorkstationRecordLine(const QByteArray& record);

 private:
  void print(const QString& source, const QString& text);

  QTextStream& out_;
};

}  // namespace vistrand::host
