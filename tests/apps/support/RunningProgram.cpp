/*
 * Starts the program without waiting for its end and lets a test poll for a text or for the exit
 * while events are served. Output is drained from the process into output_, so a text once seen is
 * found again by later calls.
 */
#include "support/RunningProgram.h"

#include <signal.h>

#include "client/EventWait.h"

namespace vistrand::test {

RunningProgram::~RunningProgram() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished();
}

bool RunningProgram::start(const QString& folder, const QStringList& arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VISTRAND_HOME"), folder);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process_.setProcessEnvironment(environment);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(QStringLiteral(VISTRAND_PROGRAM), arguments);
  return process_.waitForStarted();
}

bool RunningProgram::said(const QString& text, int timeoutMs) {
  return ws::WaitUntil([&] { return output().contains(text); }, timeoutMs);
}

bool RunningProgram::finished(int timeoutMs) {
  return ws::WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
}

QString RunningProgram::output() {
  // readAll() empties the process's buffer, hence the appending.
  output_ += QString::fromUtf8(process_.readAll());
  return output_;
}

void RunningProgram::signal(int signalNumber) {
  // The PID is 0 when nothing runs, and kill() with 0 would reach the test's own process group.
  if (process_.processId() > 0) ::kill(static_cast<pid_t>(process_.processId()), signalNumber);
}

}  // namespace vistrand::test
