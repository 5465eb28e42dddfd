#include "server/LoginLeaseRenewal.h"

#include "dvr/frmDisplayTemplate.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/database/TarsenUserPool.h"
#include "foundation/watch/SiteWatch.h"

namespace vistrand {

LoginLeaseRenewal::LoginLeaseRenewal(WindowLookup window) : window_(std::move(window)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { TimerLeaseRenewal(); });
}

void LoginLeaseRenewal::Start(const QString& serverId, std::int32_t periodSeconds) {
  serverId_ = serverId;
  timer_.start(std::chrono::seconds(periodSeconds));
}

void LoginLeaseRenewal::Stop() { timer_.stop(); }

void LoginLeaseRenewal::TimerLeaseRenewal() {
  Trap(QStringLiteral("Vistrand, TimerLeaseRenewal-") + serverId_, [&] {
    const auto window = window_();
    if (!window || window->blnUserReleased || window->UserName.isEmpty()) return;
    const LeaseRenewal renewal =
        RenewTarsenUser(window->DVR_ID_DVR_Config, window->UserName, window->LeaseHolder);
    if (renewal != LeaseRenewal::Lost) return;
    LogAlwaysEventFile(
        QStringLiteral("Vistrand, TimerLeaseRenewal-") + serverId_ +
        QStringLiteral(" ??? ERROR, the lease on DVR login ") + window->UserName +
        QStringLiteral(" (DVR_ID_DVR_Config=") + QString::number(window->DVR_ID_DVR_Config) +
        QStringLiteral(") is lost: it was given back, or taken by another holder after it lapsed; "
                       "this server object holds it no longer;"));
    window->blnUserReleased = true;
    Watch().DvrLogin(serverId_, window->UserName, QStringLiteral("(lease lost)"));
  });
}

}  // namespace vistrand
