/*
 * Processes events between tests of the condition, which precedes the deadline check, so one
 * already true succeeds with zero timeout.
 */
#include "client/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vistrand::ws {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

}  // namespace vistrand::ws
