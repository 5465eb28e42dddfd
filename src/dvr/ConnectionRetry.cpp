#include "dvr/ConnectionRetry.h"

#include <algorithm>

#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/Trace.h"
#include "foundation/watch/SiteWatch.h"

namespace vistrand {

ConnectionRetry::ConnectionRetry(frmDisplayTemplate& window) : window_(window) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, &window, [this] { onRetryTimer(); });
}

void ConnectionRetry::setDelaysMs(int initialMs, int maximumMs) {
  initialMs_ = std::max(1, initialMs);
  maximumMs_ = std::max(initialMs_, maximumMs);
  delayMs_ = initialMs_;
}

QString ConnectionRetry::Head() const {
  return kDisplayWindowModule + QStringLiteral(", ConnectRetry(") + window_.ID + QStringLiteral(") ");
}

bool ConnectionRetry::FailureToReport(const QString& sMessage) {
  if (!window_.blnVistrand) return true;
  const QString message = sMessage.toUpper();
  if (failureReported_ && message == lastReported_) return false;
  failureReported_ = true;
  lastReported_ = message;
  return true;
}

void ConnectionRetry::AttemptFailed(const QString& sMessage, bool reported) {
  if (!window_.blnVistrand) return;
  if (closing_ || !window_.IsLoaded()) {
    LogAlwaysEventFile(TraceFields(Head() + QStringLiteral("the connection attempt failed, no retry, the "
                                                           "window is closing"))(u"sMessage", sMessage)
                           .end());
    return;
  }
  Schedule(TraceFields(Head() + QStringLiteral("the connection attempt failed"))(u"sMessage", sMessage)(
               u"DVRIP", window_.DVRIP)(u"DVRName", window_.DVRName)(u"reported to the host", reported)
               .text(),
           sMessage);
}

void ConnectionRetry::Schedule(const QString& why, const QString& failure) {
  const int delay = delayMs_;
  Watch().DvrStateChanged(window_.ID, DvrLinkState::Retrying, failure, CurrentLocalTime().addMSecs(delay));
  LogAlwaysEventFile(why + QStringLiteral(", retry ") + QString::number(retries_ + 1) +
                     QStringLiteral(" in ") + QString::number(delay) + QStringLiteral(" ms;"));
  delayMs_ = delay > maximumMs_ / 2 ? maximumMs_ : delay * 2;
  timer_.start(delay);
}

void ConnectionRetry::Accepted() {
  if (retries_ > 0) {
    LogAlwaysEventFile(TraceFields(Head() + QStringLiteral("connected to the DVR again after ") +
                                   QString::number(retries_) +
                                   QStringLiteral(" retries"))(u"DVRIP", window_.DVRIP)
                           .end());
  }
  timer_.stop();
  retries_ = 0;
  delayMs_ = initialMs_;
  failureReported_ = false;
  lastReported_.clear();
}

void ConnectionRetry::Closing() {
  closing_ = true;
  if (!timer_.isActive()) return;
  timer_.stop();
  LogAlwaysEventFile(Head() + QStringLiteral("retry ") + QString::number(retries_ + 1) +
                     QStringLiteral(" cancelled, the window is closing;"));
}

void ConnectionRetry::Reset() {
  timer_.stop();
  retries_ = 0;
  delayMs_ = initialMs_;
  closing_ = false;
  failureReported_ = false;
  lastReported_.clear();
}

void ConnectionRetry::onRetryTimer() {
  Trap(kDisplayWindowModule + QStringLiteral(", ConnectRetry-") + window_.ID, [&] {
    timer_.stop();
    const QString retry = QStringLiteral("retry ") + QString::number(retries_ + 1);
    if (closing_ || !window_.IsLoaded()) {
      LogAlwaysEventFile(Head() + retry + QStringLiteral(" dropped, the window is closing;"));
      return;
    }
    if (window_.Connected) {
      LogAlwaysEventFile(Head() + retry + QStringLiteral(" dropped, the DVR is connected;"));
      return;
    }
    ++retries_;
    Watch().DvrReconnecting(window_.ID);
    if (!TakeLoginAgain()) {
      Schedule(TraceFields(Head() + QStringLiteral("??? ERROR, no free DVR login for ") + retry)(
                   u"DVR_ID_DVR_Config", window_.DVR_ID_DVR_Config)
                   .text(),
               QStringLiteral("no free DVR login"));
      return;
    }
    // The failed attempt emptied the logical name and no connection stands.
    if (window_.sLogicalName.isEmpty()) window_.sLogicalName = window_.sLogicalNameOrg;
    window_.DvrIpLast.clear();
    window_.MakeConnection();
  });
}

bool ConnectionRetry::TakeLoginAgain() {
  // A failed attempt gives the login back to the pool, where another server
  // object may take it; the retry uses a login of its own.
  if (!window_.blnUserReleased) return true;
  QString userName;
  QString password;
  if (!window_.UserPool->TakeTarsenUser(window_.DVR_ID_DVR_Config, window_.LeaseHolder, userName, password))
    return false;
  window_.UserName = userName;
  Watch().DvrLogin(window_.ID, userName, window_.LeaseHolder.name);
  window_.Password = password;
  window_.blnUserReleased = false;
  return true;
}

}  // namespace vistrand
