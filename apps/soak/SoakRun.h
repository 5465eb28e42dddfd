#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <vector>

#include "SoakRecords.h"
#include "client/WorkstationClient.h"

namespace vistrand::soak {

struct SoakSettings {
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 0;
  QByteArray secret;
  qint64 serverPid = 0;
  int clients = 64;
  int seconds = 600;
  int reportSeconds = 60;
  int recordsPerTick = 4;   // per client, every 10 ms
  int malformedShare = 50;  // of a hundred records
};

// Drives the workstations and reports the server's RSS once a report period;
// finished() carries the exit status (0 when the memory target held).
class SoakRun : public QObject {
  Q_OBJECT
 public:
  SoakRun(SoakSettings settings, QTextStream& out);
  void Start();

 signals:
  void finished(int status);

 private:
  struct Workstation {
    std::unique_ptr<ws::WorkstationClient> client;
    SoakRecords records;
  };
  void Connect(Workstation& workstation);
  void Tick();
  void Report();
  void Finish();

  SoakSettings settings_;
  QTextStream& out_;
  std::vector<Workstation> workstations_;
  QTimer tick_;
  QTimer report_;
  QElapsedTimer elapsed_;
  qint64 startRss_ = -1;
  qint64 firstMinuteRss_ = -1;
  qint64 sent_ = 0;
  qint64 bytes_ = 0;
  qint64 received_ = 0;
  qint64 reconnects_ = 0;
};

}  // namespace vistrand::soak
