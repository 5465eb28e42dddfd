#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vistrand::test {

// The vistrand program started in a test's program folder, its standard
// output and error collected as one text; killed if still running at the end.
class RunningProgram {
 public:
  RunningProgram() = default;
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool start(const QString& folder, const QStringList& arguments);
  // Each runs the test's event loop meanwhile (a simulated DVR of the test may be serving).
  bool said(const QString& text, int timeoutMs);
  bool finished(int timeoutMs);
  QString output();
  void signal(int signalNumber);
  QProcess& process() { return process_; }

 private:
  QProcess process_;
  QString output_;
};

}  // namespace vistrand::test
