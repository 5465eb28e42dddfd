#include "server/LoginLeaseRenewal.h"

#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DvrTable.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "hostdb/loginpool/LoginPoolCapabilities.h"
#include "server/LeaseRenewalRound.h"
#include "server/ServerProcessState.h"

namespace vistrand {
namespace {

// Call site of the give-back of a login whose session a lapse ended while the process closes (printed only).
constexpr std::int16_t kLapseWhileClosingCallSite = 7;

}  // namespace

LoginLeaseRenewal::LoginLeaseRenewal(WindowLookup window) : window_(std::move(window)) {}

LoginLeaseRenewal::~LoginLeaseRenewal() { Stop(); }

void LoginLeaseRenewal::Start(const QString& serverId, std::int32_t periodSeconds) {
  Stop();
  serverId_ = serverId;
  periodSeconds_ = periodSeconds;
  renewedMs_ = MonotonicMilliseconds();
  round_ = &LeaseRenewalRound::For(periodSeconds);
  place_ = round_->Join(*this);
}

void LoginLeaseRenewal::Stop() {
  if (!round_) return;
  round_->Leave(place_);
  round_ = nullptr;
}

std::optional<HeldLogin> LoginLeaseRenewal::Held() const {
  const auto window = window_();
  if (!window || window->blnUserReleased || window->UserName.isEmpty()) return std::nullopt;
  return HeldLogin{window->DVR_ID_DVR_Config, window->UserName, window->LeaseHolder};
}

void LoginLeaseRenewal::TimerLeaseRenewal() {
  Trap(QStringLiteral("Vistrand, TimerLeaseRenewal-") + serverId_, [&] {
    const auto held = Held();
    if (!held) return;
    const qint64 sentMs = MonotonicMilliseconds();
    const LeaseRenewal renewal = RenewTarsenUser(held->dvrConfig, held->userName, held->holder);
    if (renewal == LeaseRenewal::Renewed) renewedMs_ = sentMs;
    if (renewal == LeaseRenewal::Lost) LeaseLost(*window_());
  });
}

void LoginLeaseRenewal::RoundAnswered(const HeldLogin& renewed, LeaseRenewal answer, qint64 sentMs) {
  const auto held = Held();
  if (!held || held->userName != renewed.userName || held->holder.name != renewed.holder.name) return;
  if (answer == LeaseRenewal::Renewed) renewedMs_ = std::max(renewedMs_, sentMs);
  if (answer == LeaseRenewal::Lost) TimerLeaseRenewal();
}

std::optional<qint64> LoginLeaseRenewal::CheckLapse() {
  const auto held = Held();
  // Without leases in the host database no other host can take the login: nothing may lapse.
  if (!held || periodSeconds_ <= 0 || !LoginLeasesKnownOn()) return std::nullopt;
  const auto window = window_();
  const qint64 freshMs = std::max(renewedMs_, window->LeaseTakenMs);
  const qint64 sinceMs = MonotonicMilliseconds() - freshMs;
  const qint64 periodMs = qint64(periodSeconds_) * 1000;
  if (sinceMs < static_cast<qint64>(kAskBeforeLapse * periodMs)) return std::nullopt;
  const auto endAfterMs = static_cast<qint64>(kEndBeforeLapse * periodMs);
  if (sinceMs < endAfterMs) return freshMs + endAfterMs;
  EndSession(*window, QStringLiteral("the lease on DVR login ") + window->UserName +
                          QStringLiteral(" (DVR_ID_DVR_Config=") +
                          QString::number(window->DVR_ID_DVR_Config) +
                          QStringLiteral(") was not renewed for ") + QString::number(sinceMs / 1000) +
                          QStringLiteral(" s and may lapse before a renewal lands; the DVR session is ended "
                                         "now, so that no other host logs in beside it, and ") +
                          (ServerProcess().closing
                               ? QStringLiteral("the login is given back once the link is gone, not taken "
                                                "again: the process is closing;")
                               : QStringLiteral("the login is taken again (this holder first) once the host "
                                                "database answers;")));
  return std::nullopt;
}

void LoginLeaseRenewal::LeaseLost(frmDisplayTemplate& window) {
  EndSession(window, QStringLiteral("the lease on DVR login ") + window.UserName +
                         QStringLiteral(" (DVR_ID_DVR_Config=") + QString::number(window.DVR_ID_DVR_Config) +
                         QStringLiteral(") is lost: it was given back, or taken by another holder after it "
                                        "lapsed; this server object holds it no longer and ends its DVR "
                                        "session now;"));
  WatchedDvrs().DvrLogin(serverId_, window.UserName, QStringLiteral("(lease lost)"));
}

void LoginLeaseRenewal::EndSession(frmDisplayTemplate& window, const QString& why) {
  const bool closing = ServerProcess().closing;
  LogAlwaysEventFile(QStringLiteral("Vistrand, TimerLeaseRenewal-") + serverId_ +
                     QStringLiteral(" ??? ERROR, ") + why);
  // While the process closes, the window connects no more: the login is not taken again.
  if (closing) window.ConnectRetry.Closing();
  if (window.TarsenAPI1)
    window.TarsenAPI1->DropLink(QStringLiteral("the DVR session is ended, its login is ours no longer"));
  // Given back only once the link is gone, and in this holder's name: a login
  // another holder took meanwhile stays with it.
  if (closing) window.ReleaseUser(kLapseWhileClosingCallSite);
  window.blnUserReleased = true;
}

}  // namespace vistrand
