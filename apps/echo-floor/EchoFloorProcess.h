#pragma once

#include <QProcess>
#include <QString>

namespace vistrand::floor {

// vistrand-echo-floor started as a child process for one measurement: it runs
// until this object goes (or the parent dies: it ends with its standard input).
class EchoFloorProcess {
 public:
  explicit EchoFloorProcess(QString program = DefaultProgram());
  ~EchoFloorProcess();
  EchoFloorProcess(const EchoFloorProcess&) = delete;
  EchoFloorProcess& operator=(const EchoFloorProcess&) = delete;

  // Starts it on a free loopback port and waits until it listens; false with the reason in error.
  bool Start(QString& error, int timeoutMs = 5000);
  quint16 Port() const { return port_; }
  qint64 ProcessId() const { return process_.processId(); }

  // VISTRAND_ECHO_FLOOR when set, else the program this build made.
  static QString DefaultProgram();

 private:
  QString program_;
  QProcess process_;
  quint16 port_ = 0;
};

}  // namespace vistrand::floor
