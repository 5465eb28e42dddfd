#include "server/LoginLeaseRenewal.h"

#include "dvr/frmDisplayTemplate.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/watch/SiteWatch.h"
#include "server/LeaseRenewalRound.h"

namespace vistrand {

LoginLeaseRenewal::LoginLeaseRenewal(WindowLookup window) : window_(std::move(window)) {}

LoginLeaseRenewal::~LoginLeaseRenewal() { Stop(); }

void LoginLeaseRenewal::Start(const QString& serverId, std::int32_t periodSeconds) {
  Stop();
  serverId_ = serverId;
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
    const LeaseRenewal renewal = RenewTarsenUser(held->dvrConfig, held->userName, held->holder);
    if (renewal == LeaseRenewal::Lost) LeaseLost(*window_());
  });
}

void LoginLeaseRenewal::RoundAnswered(const HeldLogin& renewed, LeaseRenewal answer) {
  if (answer != LeaseRenewal::Lost) return;
  const auto held = Held();
  if (!held || held->userName != renewed.userName || held->holder.name != renewed.holder.name) return;
  TimerLeaseRenewal();
}

void LoginLeaseRenewal::LeaseLost(frmDisplayTemplate& window) {
  LogAlwaysEventFile(QStringLiteral("Vistrand, TimerLeaseRenewal-") + serverId_ +
                     QStringLiteral(" ??? ERROR, the lease on DVR login ") + window.UserName +
                     QStringLiteral(" (DVR_ID_DVR_Config=") + QString::number(window.DVR_ID_DVR_Config) +
                     QStringLiteral(") is lost: it was given back, or taken by another holder after it "
                                    "lapsed; this server object holds it no longer;"));
  window.blnUserReleased = true;
  Watch().DvrLogin(serverId_, window.UserName, QStringLiteral("(lease lost)"));
}

}  // namespace vistrand
