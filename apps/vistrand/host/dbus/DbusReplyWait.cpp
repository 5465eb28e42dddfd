/*
 * Turns an asynchronous D-Bus call into a waiting one with a local event loop, which is skipped
 * when the answer is already there.
 */
#include "host/dbus/DbusReplyWait.h"

#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

#include "foundation/FailureTrap.h"

namespace vistrand::host {

QDBusMessage AwaitReply(const QDBusPendingCall& call, int timeoutMs) {
  if (!call.isFinished()) {
    QEventLoop loop;
    QDBusPendingCallWatcher watcher(call);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // Either the reply or the timer can end the loop, so the call's own state tells which happened.
  if (!call.isFinished()) Raise(QStringLiteral("No answer from the host object within %1 ms").arg(timeoutMs));
  const QDBusMessage reply = call.reply();
  if (reply.type() == QDBusMessage::ErrorMessage)
    Raise(QStringLiteral("Automation error: ") + reply.errorName() + QStringLiteral(": ") +
          reply.errorMessage());
  return reply;
}

}  // namespace vistrand::host
