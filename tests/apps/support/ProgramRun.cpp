/*
 * Runs a program synchronously and returns its exit code with both outputs kept apart, or the
 * default result when it does not finish.
 */
#include "support/ProgramRun.h"

#include <QProcess>

namespace vistrand::test {

ProgramRun RunToEnd(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment, const QString& workingFolder, int timeoutMs) {
  QProcess process;
  process.setProcessEnvironment(environment);
  if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(program, arguments);
  ProgramRun run;
  // Also false when the program could not be started; the result then keeps -1 and empty texts.
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

}  // namespace vistrand::test
