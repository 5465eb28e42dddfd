#pragma once

#include <QProcess>
#include <QString>

namespace vistrand::takeover {

// One `vistrand run` of the takeover site, in a program folder of its own.
class HostProcess {
 public:
  HostProcess(QString name, QString program, QString folder);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  const QString& name() const { return name_; }
  const QString& folder() const { return folder_; }
  QString ConfigurationPath() const;

  bool Start();
  void KillHard();   // SIGKILL: nothing given back, the kernel closes its links
  void Terminate();  // SIGTERM: every DVR closed and its login given back
  bool IsRunning() const { return process_.state() != QProcess::NotRunning; }
  int ExitCode() const { return process_.exitCode(); }
  // Lines of its main log that hold text (the file is appended to across starts).
  int MainLogLinesWith(const QString& text) const;

 private:
  QString name_;
  QString program_;
  QString folder_;
  QProcess process_;
};

}  // namespace vistrand::takeover
