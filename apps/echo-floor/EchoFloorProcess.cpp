#include "EchoFloorProcess.h"

#include <QDeadlineTimer>

namespace vistrand::floor {

EchoFloorProcess::EchoFloorProcess(QString program) : program_(std::move(program)) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

EchoFloorProcess::~EchoFloorProcess() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(2000)) {
    process_.kill();
    process_.waitForFinished(1000);
  }
}

QString EchoFloorProcess::DefaultProgram() {
  const QString chosen = qEnvironmentVariable("VISTRAND_ECHO_FLOOR");
  return chosen.isEmpty() ? QStringLiteral(VISTRAND_ECHO_FLOOR_PROGRAM) : chosen;
}

bool EchoFloorProcess::Start(QString& error, int timeoutMs) {
  process_.start(program_, {QStringLiteral("--exit-with-stdin")});
  if (!process_.waitForStarted(timeoutMs)) {
    error = program_ + QStringLiteral(" did not start: ") + process_.errorString();
    return false;
  }
  // The first line is "listening ADDRESS:PORT".
  const QDeadlineTimer deadline(timeoutMs);
  while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired())
    process_.waitForReadyRead(int(deadline.remainingTime()));
  const QByteArray line = process_.readLine().trimmed();
  bool number = false;
  const quint16 port =
      line.startsWith("listening ") ? line.mid(line.lastIndexOf(':') + 1).toUShort(&number) : 0;
  if (!number || port == 0) {
    error = program_ + QStringLiteral(" did not say where it listens: ") + QString::fromLatin1(line);
    return false;
  }
  port_ = port;
  return true;
}

}  // namespace vistrand::floor
