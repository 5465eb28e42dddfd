/*
 * Turns the results of delivery steps into a handful of log lines per outage. The first failure
 * opens an outage and later ones log only when the reminder interval has passed; successful steps
 * add up their rows until the journal is empty, which logs the total and clears the state for the
 * next outage. Outside an outage a success logs nothing.
 */
#include "hostdb/outbox/OutboxDeliveryLog.h"

#include <cmath>

#include "foundation/Log.h"

namespace vistrand {
namespace {

const QString kHead = QStringLiteral("Vistrand, AlarmOutbox() ");

QString Reason(const DeliveryFailure& failure) {
  return QString::number(failure.number) + QStringLiteral(", ") + failure.description;
}

}  // namespace

void OutboxDeliveryLog::OnFailure(Clock::time_point now, const DeliveryFailure& failure,
                                  std::int64_t waiting) {
  if (!outageStart_) {
    outageStart_ = now;
    lastReminder_ = now;
    LogAlwaysEventFile(
        kHead + QStringLiteral("??? ERROR, alarm rows cannot be delivered to the host database, ") +
        QString::number(waiting) + QStringLiteral(" waiting in the journal, retrying: ") + Reason(failure));
    return;
  }
  outageEnd_.reset();  // a failure while catching up: the same outage goes on
  if (now - lastReminder_ < reminder_) return;
  lastReminder_ = now;
  LogAlwaysEventFile(kHead + QStringLiteral("??? ") + QString::number(waiting) +
                     QStringLiteral(" alarm rows wait for the host database: ") + Reason(failure));
}

void OutboxDeliveryLog::OnDelivered(Clock::time_point now, int delivered, std::int64_t waiting) {
  if (!outageStart_) return;
  // Fixed at the first step that succeeds, so the time spent catching up is not counted as outage.
  if (!outageEnd_) outageEnd_ = now;
  deliveredSinceOutage_ += delivered;
  if (waiting > 0) return;
  // Fractions survive until lround: 89600 ms become 89.6 and are logged as 90 s.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(*outageEnd_ - *outageStart_).count() / 1000.0;
  LogAlwaysEventFile(kHead + QStringLiteral("delivered ") + QString::number(deliveredSinceOutage_) +
                     QStringLiteral(" rows after an outage of ") + QString::number(std::lround(seconds)) +
                     QStringLiteral(" s"));
  outageStart_.reset();
  outageEnd_.reset();
  deliveredSinceOutage_ = 0;
}

}  // namespace vistrand
