/*
 * Keeps this host's heartbeat row in the host database and uses the rows of the live hosts to
 * balance the DVRs among them. Each timer round reads the windows on the event loop, has the
 * look-up worker write the row and list the hosts, and takes the result in Answered, which updates
 * the shares and may hand one DVR over. Join starts the rounds and End stops them and removes the
 * row. An active timer marks the round as running, and late calls check it first.
 */
#include "server/HostHeartbeatRound.h"

#include <algorithm>

#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DisplayWindows.h"
#include "dvr/DvrTable.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/ProcessParts.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseWorker.h"
#include "hostdb/loginpool/HostShares.h"

namespace vistrand {
namespace {

const QString kHead = QStringLiteral("Vistrand, HostHeartbeat ");
// Call site of the give-back of a DVR handed over (printed only).
constexpr std::int16_t kHandoverCallSite = 7;
// Rounds that failed for this many periods leave a view too old to go by: nothing is refused then.
constexpr int kStalePeriods = 3;

std::vector<std::int32_t> Listed(const std::set<std::int32_t>& keys) { return {keys.begin(), keys.end()}; }

QString SharesLine(const HostShares::Figures& figures) {
  return QStringLiteral("%1 live host(s) (%2); this host's share is %3 of its %4 DVR(s), it serves %5;")
      .arg(figures.hostsLive)
      .arg(figures.hosts.join(QStringLiteral(", ")))
      .arg(figures.share)
      .arg(figures.configured)
      .arg(figures.serving);
}

}  // namespace

HostHeartbeatRound::HostHeartbeatRound() {
  timer_.callOnTimeout([this] { TimerHostHeartbeat(); });
}

// Called for each DVR that takes part. The shortest lease sets the period for all: after leases of
// 60 and 30 seconds the timer runs every 30, and a later 45 changes nothing. A lease of zero or
// less counts as one second, so the timer never runs without a pause.
void HostHeartbeatRound::Join(std::int32_t dvrConfig, std::int32_t leaseSeconds,
                              const QString& computerName) {
  HostShares& shares = Shares();
  shares.Configure(dvrConfig);
  if (shares.SelfName().isEmpty()) {
    computerName_ = computerName;
    shares.SetSelfName(HostRowName(computerName));
  }
  const std::int32_t period = std::max(1, leaseSeconds);
  if (periodSeconds_ == 0 || period < periodSeconds_) {
    periodSeconds_ = period;
    timer_.setInterval(period * 1000);
    shares.SetPeriodMs(qint64(period) * 1000);
  }
  if (timer_.isActive()) return;
  timer_.start();
  // The first beat once the start under way has made its windows, so that it names their DVRs.
  ReplyOnEventLoop(guard_.Weak(), [](HostHeartbeatRound& round) { round.TimerHostHeartbeat(); });
}

// A window counts as configured even after its login was given back, but as serving only while it
// holds one. The sets merge windows that share a DVR configuration.
void HostHeartbeatRound::ReadWindows(std::set<std::int32_t>& configured, std::set<std::int32_t>& serving) {
  for (const auto& window : frmMain()) {
    if (!window || !window->blnVistrand) continue;
    configured.insert(window->DVR_ID_DVR_Config);
    if (!window->blnUserReleased && !window->UserName.isEmpty()) serving.insert(window->DVR_ID_DVR_Config);
  }
}

void HostHeartbeatRound::TimerHostHeartbeat() {
  // The first beat is queued by Join and can arrive after End has stopped the timer.
  if (!timer_.isActive()) return;
  const qint64 nowMs = MonotonicMilliseconds();
  // A round whose answer was lost with its worker does not hold up the next one past its period.
  if (sentMs_ >= 0 && nowMs - sentMs_ < qint64(periodSeconds_) * 1000) return;
  std::set<std::int32_t> configured;
  std::set<std::int32_t> serving;
  ReadWindows(configured, serving);
  Shares().SetConfigured(configured);
  // The job may run on the worker's thread, so it gets copies of the window data and never touches
  // the windows themselves.
  const LiveHost self{Shares().SelfName(), periodSeconds_, 0, Listed(configured), Listed(serving)};
  // Rows left by gone hosts are cleared only in the first round after a start; End sets the flag
  // back for the next one.
  const bool clearGone = !cleared_;
  struct Beat {
    std::vector<LiveHost> hosts;
    QString failure;
    bool declared = true;
  };
  const auto job = [self, clearGone, computer = computerName_](DatabaseConnection& connection) {
    Beat beat;
    // A failure becomes text in the beat, so it reaches Answered on the event loop like any other
    // result. If the declaration check itself fails, declared stays true and the round is treated
    // as failed, not as undeclared.
    const auto failure = CatchFailure([&] {
      beat.declared = HostHeartbeatsDeclaredOn(connection);
      if (!beat.declared) return;
      for (const QString& gone : clearGone ? RemoveRowsOfGoneHosts(connection, computer) : QStringList())
        LogAlwaysEventFile(kHead + QStringLiteral("the row of host ") + gone +
                           QStringLiteral(", gone, is removed;"));
      // This host's row is written before the list is read, so that its own beat is already in
      // what the shares are worked out from.
      BeatHost(connection, self);
      beat.hosts = ListLiveHosts(connection);
    });
    if (failure) beat.failure = failure->description;
    return beat;
  };
  cleared_ = true;
  const auto worker = Database().lookups;
  if (!worker) {
    // No worker (no server object started one): the event loop's own connection.
    if (!Database().oConnection) return;
    const Beat beat = job(*Database().oConnection);
    Answered(beat.hosts, beat.failure, beat.declared);
    return;
  }
  // Marks a round as under way; the answer sets it back to -1. The direct path above needs no mark
  // because it finishes before returning.
  sentMs_ = nowMs;
  worker->Ask(guard_.Weak(), job, [](HostHeartbeatRound& round, const Beat& beat) {
    round.sentMs_ = -1;
    round.Answered(beat.hosts, beat.failure, beat.declared);
  });
}

// Takes a round's result in one of three ways: no heartbeat support drops the shares, a failure
// keeps them for a while, and a success updates them. Each outage is logged once at its start and
// once at its end.
void HostHeartbeatRound::Answered(const std::vector<LiveHost>& hosts, const QString& failure, bool declared) {
  if (!timer_.isActive()) return;  // ended meanwhile
  const qint64 nowMs = MonotonicMilliseconds();
  HostShares& shares = Shares();
  if (!declared) {
    if (!undeclaredSaid_)
      LogAlwaysEventFile(kHead + QStringLiteral("??? WARNING, the host database keeps no heartbeat rows "
                                                "(usp_DVR_Hosts_Update has no @Host): this host takes every "
                                                "DVR whose login is free, without a share;"));
    undeclaredSaid_ = true;
    shares.Forget();
    return;
  }
  if (!failure.isEmpty()) {
    if (failingSinceMs_ < 0) {
      failingSinceMs_ = nowMs;
      LogAlwaysEventFile(kHead +
                         QStringLiteral("??? ERROR, this host's heartbeat cannot be written, the "
                                        "shares stand as last read: ") +
                         failure);
    }
    // With a period of 30 seconds, the shares are dropped by the first failed answer that comes 90
    // seconds or more after the outage's first one.
    if (nowMs - failingSinceMs_ >= qint64(kStalePeriods) * periodSeconds_ * 1000) shares.Forget();
    return;
  }
  if (failingSinceMs_ >= 0) {
    failingSinceMs_ = -1;
    LogAlwaysEventFile(kHead + QStringLiteral("this host's heartbeat is written again;"));
  }
  // Read again, because windows may have changed while the worker was busy.
  std::set<std::int32_t> configured;
  std::set<std::int32_t> serving;
  ReadWindows(configured, serving);
  shares.SetConfigured(std::move(configured));
  const HostShares::Figures before = shares.figures();
  shares.Update(hosts, std::move(serving), nowMs);
  const HostShares::Figures after = shares.figures();
  // A change in the number served alone writes no line; only the hosts, the share or a first known
  // view do.
  if (!before.known || before.hosts != after.hosts || before.share != after.share)
    LogAlwaysEventFile(QStringLiteral("Vistrand, HostShares ") + SharesLine(after));
  // At most one DVR is handed over per round, so the next round can count the effect before
  // another goes.
  if (const auto dvr = shares.Handover(nowMs)) HandOver(*dvr);
}

void HostHeartbeatRound::HandOver(std::int32_t dvrConfig) {
  for (const auto& window : frmMain()) {
    if (!window || !window->blnVistrand || window->DVR_ID_DVR_Config != dvrConfig || window->blnUserReleased)
      continue;
    // The figures end with a semicolon, which chopped(1) removes because the text goes on after
    // them.
    LogAlwaysEventFile(QStringLiteral("Vistrand, HostShares-") + window->ID +
                       QStringLiteral(" the DVR is handed over to a live host below its share (") +
                       SharesLine(Shares().figures()).chopped(1) +
                       QStringLiteral("): its DVR session ends now, then DVR login ") + window->UserName +
                       QStringLiteral(" (DVR_ID_DVR_Config=") + QString::number(dvrConfig) +
                       QStringLiteral(") goes back to the pool;"));
    // Break before make: the DVR has no link of ours once another host can have the login.
    window->ConnectRetry.HandedOver();
    if (window->TarsenAPI1)
      window->TarsenAPI1->DropLink(QStringLiteral("the DVR is handed over to another host"));
    window->ReleaseUser(kHandoverCallSite);
    window->blnUserReleased = true;  // a give-back that failed leaves the lease to lapse, never renewed
    WatchedDvrs().DvrLogin(window->ID, QString(), QString());
    return;
  }
}

void HostHeartbeatRound::End() {
  if (!timer_.isActive()) return;
  // Stopped first, so that an answer still on its way is dropped by Answered.
  timer_.stop();
  sentMs_ = -1;
  failingSinceMs_ = -1;
  cleared_ = false;
  // Copied before Reset at the end, as the row is removed under this name.
  const QString self = Shares().SelfName();
  if (Database().oConnection && !self.isEmpty()) {
    // A failure to remove the row is caught here, so the period and the shares are still reset
    // below.
    Trap(kHead.trimmed() + QStringLiteral(", End"), [&] {
      if (HostHeartbeatsDeclaredOn(*Database().oConnection)) RemoveHostRow(*Database().oConnection, self);
    });
  }
  periodSeconds_ = 0;
  Shares().Reset();
}

HostHeartbeatRound& HostHeartbeat() { return ProcessPart<HostHeartbeatRound>(); }

}  // namespace vistrand
