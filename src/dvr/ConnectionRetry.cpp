#include "dvr/ConnectionRetry.h"

#include <utility>

#include "dvr/DvrTable.h"
#include "dvr/StandbyLookRound.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/Trace.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/loginpool/HostShares.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand {

namespace {
constexpr int kTraceLevel = 8;
// Call site of the give-back of a login that cannot log in (printed only).
constexpr std::int16_t kNoCredentialsCallSite = 6;
// Call site of the give-back of a login taken for a window unloaded or closing meanwhile (printed only).
constexpr std::int16_t kClosedWhileTakingCallSite = 7;
}  // namespace

ConnectionRetry::ConnectionRetry(frmDisplayTemplate& window) : window_(window) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, &window, [this] { onRetryTimer(); });
}

ConnectionRetry::~ConnectionRetry() { LeaveStandby(); }

QString ConnectionRetry::Head() const { return TraceHead(kDisplayWindowModule, u"ConnectRetry", window_.ID); }

bool ConnectionRetry::FailureToReport(const QString& sMessage) {
  if (!window_.blnVistrand) return true;
  if (handedOver_) return false;
  const QString message = sMessage.toUpper();
  if (reported_.contains(message)) return false;
  reported_.insert(message);
  return true;
}

bool ConnectionRetry::Report(const QString& sMessage) {
  const bool report = FailureToReport(sMessage);
  if (!report) return false;
  if (window_.oParent)
    window_.oParent->LogOrvintaEvent(window_.IdParent, kEventConnectionFailed, sMessage, {});
  return true;
}

void ConnectionRetry::AttemptFailed(const QString& sMessage, bool reported) {
  if (!window_.blnVistrand) return;
  handedOver_ = false;  // a handover while connecting: the attempt's end is the link's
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

void ConnectionRetry::LinkLost(const QString& sMessage, bool reported) {
  if (!window_.blnVistrand) return;
  if (closing_ || !window_.IsLoaded()) {
    LogAlwaysEventFile(TraceFields(Head() + QStringLiteral("the link to the DVR was lost, no reconnect, the "
                                                           "window is closing"))(u"sMessage", sMessage)
                           .end());
    return;
  }
  window_.DvrIpLast.clear();  // no connection stands: the next MakeConnection sends a Connect
  if (std::exchange(handedOver_, false)) {
    LogAlwaysEventFile(Head() +
                       QStringLiteral("the DVR session ended for the handover, the pool is looked at now;"));
    timer_.start(0);
    return;
  }
  Schedule(TraceFields(Head() + QStringLiteral("the link to the DVR was lost"))(u"sMessage", sMessage)(
               u"DVRIP", window_.DVRIP)(u"DVRName", window_.DVRName)(u"reported to the host", reported)
               .text(),
           sMessage);
}

void ConnectionRetry::Schedule(const QString& why, const QString& failure) {
  const int delay = backoff_.nextDelayMs();
  WatchedDvrs().DvrStateChanged(window_.ID, DvrLinkState::Retrying, failure,
                                CurrentLocalTime().addMSecs(delay));
  LogAlwaysEventFile(why + QStringLiteral(", retry ") + QString::number(retries_ + 1) +
                     QStringLiteral(" in ") + QString::number(delay) + QStringLiteral(" ms;"));
  timer_.start(delay);
}

bool ConnectionRetry::LoginForConnect() {
  if (!window_.blnVistrand) return true;
  if (takeUnderWay_) return false;  // its answer connects
  if (const auto refused = std::exchange(refused_, std::nullopt); refused && window_.blnUserReleased) {
    WaitForLogin(refused->answer, &refused->look);
    return false;
  }
  if (window_.blnUserReleased) return AskLogin();
  LoginHeld();
  return true;
}

void ConnectionRetry::LoginHeld() {
  LeaveStandby();
  if (waitingForLogin_) {
    LogAlwaysEventFile(Head() + QStringLiteral("a DVR login is free again after ") +
                       QString::number(loginLooks_) + QStringLiteral(" looks at the pool, connecting;"));
  }
  waitingForLogin_ = false;
  loginLooks_ = 0;
}

bool ConnectionRetry::AskLogin() {
  // A failed attempt gives the login back to the pool, where another server object may take it; the next
  // attempt needs one of its own. Taken with the other takes of this pass off the event loop: the Connect
  // leaves when the take is stored (the answer connects). A pool that answers at once is answered here.
  takeUnderWay_ = true;
  askingTake_ = true;
  takenAtOnce_ = false;
  window_.UserPool->AskTakeTarsenUser(
      window_.DVR_ID_DVR_Config, window_.LeaseHolder, window_.weak_from_this(),
      [this, serial = takeSerial_](LoginPoolAnswer answer, const QString& userName, const QString& password,
                                   const LoginPoolLook* look) {
        TakeAnswered(serial, answer, userName, password, look);
      },
      [this] { return !closing_ && window_.IsLoaded(); });
  askingTake_ = false;
  return !takeUnderWay_ && takenAtOnce_;
}

void ConnectionRetry::TakeAnswered(std::uint64_t serial, LoginPoolAnswer answer, const QString& userName,
                                   const QString& password, const LoginPoolLook* look) {
  if (serial != takeSerial_ || closing_ || !window_.IsLoaded()) {
    // Unloaded or closing meanwhile: nothing is sent to the DVR with it.
    if (answer)
      window_.UserPool->ReleaseTarsenUser(window_.DVR_ID_DVR_Config, userName, window_.LeaseHolder,
                                          kClosedWhileTakingCallSite);
    if (serial == takeSerial_) takeUnderWay_ = false;
    return;
  }
  takeUnderWay_ = false;
  if (!answer) {
    WaitForLogin(answer, look);
    return;
  }
  window_.UserName = userName;
  WatchedDvrs().DvrLogin(window_.ID, userName, window_.LeaseHolder.name);
  window_.Password = password;
  window_.LeaseTakenMs = MonotonicMilliseconds();
  window_.blnUserReleased = false;
  if (askingTake_) {
    takenAtOnce_ = true;
    LoginHeld();
    return;
  }
  window_.MakeConnection();  // holds the login now: the Connect leaves
}

void ConnectionRetry::NoCredentials() {
  // Whatever path led here, nothing leaves: the login goes back, and the next look takes one afresh.
  window_.ReleaseUser(kNoCredentialsCallSite);
  window_.blnUserReleased = true;
  if (window_.blnVistrand) {
    WaitForLogin(LoginPoolAnswer::Unusable);
  } else if (Report(kNoPasswordMessage)) {
    LogAlwaysEventFile(
        TraceFields(Head() + QStringLiteral("??? ERROR, a Connect without a user or a password, "
                                            "nothing sent to the DVR"))(u"DVRIP", window_.DVRIP)
            .end());
  }
}

void ConnectionRetry::WaitForLogin(LoginPoolAnswer answer, const LoginPoolLook* taken) {
  // Another live holder serves the DVR: a standby, not a fault. No login in the pool (none at all, or
  // every one taken by a taker without a name) leaves the DVR served by nobody, which the host hears of.
  if (answer == LoginPoolAnswer::NoneFree) {
    const std::int32_t dvr = window_.DVR_ID_DVR_Config;
    LoginPoolLook look;  // nothing held, nothing free when the pool cannot be listed: the fault is told
    if (taken)
      look = *taken;
    else if (const auto& connection = Database().oConnection)
      CatchFailure([&] { look = LookAtTarsenUsers(*connection, dvr); });
    if (const QString& holders = look.holders; !holders.isEmpty()) {
      Standby(QStringLiteral("held by ") + holders,
              QStringLiteral("every DVR login of this DVR is held by ") + holders +
                  QStringLiteral(", a live host that serves it"),
              holders);
      return;
    }
    // A free login left to the live host whose share the DVR is (it takes it, or this host after the grace).
    if (QString why; !Shares().MayTake(dvr, MonotonicMilliseconds(), &why)) {
      Standby(QStringLiteral("another host's share: ") + why,
              QStringLiteral("the DVR is another live host's share (") + why + u')', QStringLiteral("share"));
      return;
    }
    // A login not taken that the take refused: given back under its live holder moments ago (an operator's
    // release-user), free for a taker once two of that holder's lease periods have passed.
    if (look.mayTake) {
      Standby(
          QStringLiteral("a login given back under its holder, free again after two of its lease periods"),
          QStringLiteral("a DVR login of this DVR was given back under its live holder moments ago and is "
                         "free for a taker once two of that holder's lease periods have passed"),
          QStringLiteral("given back"));
      return;
    }
  }
  LeaveStandby();
  // Told once per kind: a pool that has none free, one that cannot be read, a login without a usable
  // password.
  struct Why {
    const QString& message;
    const char* line;
  };
  const Why why = answer == LoginPoolAnswer::NoneFree ? Why{kNoFreeLoginMessage, "no free DVR login"}
                  : answer == LoginPoolAnswer::Failed
                      ? Why{kLoginPoolFailedMessage, "the DVR login pool cannot be read"}
                      : Why{kNoPasswordMessage,
                            "the DVR login has no password that can be used (empty, or it cannot be "
                            "decrypted: see the DecryptData line)"};
  if (!waitingForLogin_ || why.message != waitingMessage_) {
    waitingForLogin_ = true;
    waitingMessage_ = why.message;
    const bool reported = Report(why.message);
    LogAlwaysEventFile(TraceFields(Head() + QStringLiteral("??? ERROR, ") + QString::fromLatin1(why.line) +
                                   QStringLiteral(", nothing sent to the DVR"))(
                           u"DVR_ID_DVR_Config", window_.DVR_ID_DVR_Config)(u"reported to the host", reported)
                           .text() +
                       QStringLiteral(", the pool is looked at every ") + QString::number(kLoginLookMs) +
                       QStringLiteral(" ms;"));
    WatchedDvrs().DvrStateChanged(window_.ID, DvrLinkState::Retrying, why.message,
                                  CurrentLocalTime().addMSecs(kLoginLookMs));
  } else {
    Trace(kTraceLevel, [&] {
      return Head() + QStringLiteral("still no DVR login after ") + QString::number(loginLooks_) +
             QStringLiteral(" looks at the pool;");
    });
  }
  if (!closing_) timer_.start(kLoginLookMs);
}

void ConnectionRetry::Standby(const QString& why, const QString& said, const QString& key) {
  handedOver_ = false;  // a handover whose link had ended already leaves nothing to pass over
  const bool news = key != standbyKey_;
  waitingForLogin_ = true;
  waitingMessage_.clear();
  standbyKey_ = key;
  if (news) {
    LogAlwaysEventFile(
        TraceFields(Head() + QStringLiteral("standby: ") + said +
                    QStringLiteral("; nothing is sent to the DVR and the host is told nothing"))(
            u"DVR_ID_DVR_Config", window_.DVR_ID_DVR_Config)
            .text() +
        QStringLiteral(", the pool is looked at every ") + QString::number(StandbyLookRound::kStandbyLookMs) +
        QStringLiteral(" ms and a login taken once one is free;"));
  }
  WatchedDvrs().DvrStateChanged(window_.ID, DvrLinkState::Standby, why,
                                CurrentLocalTime().addMSecs(StandbyLookRound::kStandbyLookMs));
  timer_.stop();
  if (closing_ || standbyPlace_ != 0) return;
  standbyPlace_ = StandbyLookRound::Process().Join(
      window_.DVR_ID_DVR_Config, [this](const LoginPoolLook& look) { StandbyLooked(look); });
}

void ConnectionRetry::LeaveStandby() {
  standbyKey_.clear();
  if (standbyPlace_ == 0) return;
  const std::uint64_t place = std::exchange(standbyPlace_, 0);
  // A window that goes after its process object's ticks finds the round gone.
  if (StandbyLookRound* round = StandbyLookRound::Existing()) round->Leave(place);
}

void ConnectionRetry::StandbyLooked(const LoginPoolLook& look) {
  if (!standby() || closing_) return;
  if (look.mayTake || look.holders.isEmpty() || look.holders != standbyKey_) {
    // Given back, lapsed, or another holder (or no login left at all): the take decides, now, and says
    // what changed. A take the shares refuse is no statement on the loop's connection.
    onRetryTimer();
    return;
  }
  ++loginLooks_;
}

void ConnectionRetry::Accepted() {
  if (retries_ > 0) {
    LogAlwaysEventFile(TraceFields(Head() + QStringLiteral("connected to the DVR again after ") +
                                   QString::number(retries_) +
                                   QStringLiteral(" retries"))(u"DVRIP", window_.DVRIP)
                           .end());
  }
  timer_.stop();
  LeaveStandby();
  retries_ = 0;
  loginLooks_ = 0;
  waitingForLogin_ = false;
  backoff_.reset();
  reported_.clear();
}

void ConnectionRetry::Closing() {
  closing_ = true;
  waitingForLogin_ = false;
  LeaveStandby();
  if (!timer_.isActive()) return;
  timer_.stop();
  LogAlwaysEventFile(Head() + QStringLiteral("retry ") + QString::number(retries_ + 1) +
                     QStringLiteral(" cancelled, the window is closing;"));
}

void ConnectionRetry::Reset() {
  timer_.stop();
  handedOver_ = false;
  LeaveStandby();
  retries_ = 0;
  loginLooks_ = 0;
  closing_ = false;
  waitingForLogin_ = false;
  takeUnderWay_ = false;
  ++takeSerial_;  // a take on its way answers an earlier life of the window
  refused_.reset();
  backoff_.reset();
  reported_.clear();
}

void ConnectionRetry::onRetryTimer() {
  Trap(kDisplayWindowModule + QStringLiteral(", ConnectRetry-") + window_.ID, [&] {
    timer_.stop();
    refused_.reset();  // a retry takes afresh
    const QString retry = QStringLiteral("retry ") + QString::number(retries_ + 1);
    if (closing_ || !window_.IsLoaded()) {
      LogAlwaysEventFile(Head() + retry + QStringLiteral(" dropped, the window is closing;"));
      return;
    }
    if (window_.DvrConnected()) {
      LogAlwaysEventFile(Head() + retry + QStringLiteral(" dropped, the DVR is connected;"));
      return;
    }
    if (waitingForLogin_)
      ++loginLooks_;
    else
      ++retries_;
    // A failed attempt emptied the logical name; no connection stands.
    if (window_.sLogicalName.isEmpty()) window_.sLogicalName = window_.sLogicalNameOrg;
    window_.DvrIpLast.clear();
    window_.MakeConnection();
  });
}

}  // namespace vistrand
