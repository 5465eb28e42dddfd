#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "hostdb/loginpool/HostHeartbeat.h"
#include "watch/HostSharesWatch.h"

namespace vistrand {

// A host's fair share of the DVRs it is configured for, among the live hosts:
// each DVR counts 1/K toward every one of the K live hosts configured for it,
// and the share is the sum rounded up. With H hosts configured for the same M
// DVRs that is ⌈M/H⌉; a host alone with its DVRs takes them all; a host
// configured for fewer DVRs counts for less on those it shares. hosts holds
// every live host, self among them.
int FairShare(const LiveHost& self, const std::vector<LiveHost>& hosts);

// A stable rank of a DVR for a host (the same on every host and every start):
// a host hands over the DVR it ranks lowest first.
std::uint64_t ShareRank(std::int32_t dvrConfig, const QString& host);

// How the DVRs that several hosts are configured for are shared out among
// them: which DVR this host may take now, and which it hands over. Fed by the
// heartbeat round (Update, once per period) and by the login pool (Taken,
// GivenBack); asked by the login pool before every take (MayTake) and by the
// round (Handover). Every time is a monotonic millisecond count the caller
// gives, so that the arithmetic is tested without a clock.
//
// - A host takes a DVR while it serves fewer than its fair share, or when the
//   DVR has been served by nobody for the grace period (a share that cannot
//   be met, a host configured for fewer DVRs): no DVR stays unwatched.
// - A host above its share hands over one DVR per period to a live host
//   below its share that is configured for it, and does not take that DVR
//   back for kHoldOffPeriods periods (unless its own share grows meanwhile).
// - Until the first view of the live hosts arrives (or where the host
//   database keeps no heartbeat rows) nothing is refused.
class HostShares {
 public:
  struct Settings {
    qint64 periodMs = 0;  // the heartbeat period
    qint64 graceMs = 0;   // how long a DVR served by nobody waits for the host whose share it is
  };
  static constexpr qint64 kDefaultGraceMs = 10000;
  // Periods during which a DVR handed over is not taken back on the grace rule.
  static constexpr int kHoldOffPeriods = 3;

  void Configure(std::int32_t dvrConfig);  // a server object of this host starts on the DVR
  void SetConfigured(std::set<std::int32_t> dvrs);
  void SetPeriodMs(qint64 periodMs);
  void SetGraceMs(qint64 graceMs);
  Settings settings() const;
  void SetSelfName(const QString& name);
  QString SelfName() const;

  // A round's view: every live host but this one, and the DVRs this host serves now.
  void Update(const std::vector<LiveHost>& others, std::set<std::int32_t> serving, qint64 nowMs);
  // The database keeps no heartbeat rows (or none could be read for long): back to refusing nothing.
  void Forget();
  void Taken(std::int32_t dvrConfig);
  void GivenBack(std::int32_t dvrConfig);

  // May this host take a login of the DVR now? Why not, when it may not.
  bool MayTake(std::int32_t dvrConfig, qint64 nowMs, QString* why = nullptr) const;
  // The DVR this host hands over now, if any (at most one per period); counted as handed over.
  std::optional<std::int32_t> Handover(qint64 nowMs);

  // What status and the metrics show (each change is also fed to WatchHostShares).
  using Figures = HostSharesFigures;
  Figures figures() const;
  // This host as its heartbeat row shows it.
  LiveHost Self(std::int32_t leaseSeconds) const;
  // Everything back as at process start but the grace period (tests, and a process whose DVRs all closed).
  void Reset();

 private:
  LiveHost SelfLocked() const;
  Figures FiguresLocked() const;
  void PublishLocked() const { WatchHostShares(FiguresLocked()); }
  // The share is worked out when the hosts or this host's DVRs change, not at every take.
  void ReshareLocked();
  // What one DVR of this host adds to its share.
  double PartOfLocked(std::int32_t dvrConfig) const;

  mutable std::mutex mutex_;
  Settings settings_{0, kDefaultGraceMs};
  QString self_;
  bool known_ = false;
  std::set<std::int32_t> configured_;
  std::set<std::int32_t> serving_;
  std::vector<LiveHost> others_;
  std::map<std::int32_t, qint64> unservedSince_;
  std::map<std::int32_t, qint64> handedOverAt_;
  qint64 lastHandoverMs_ = -1;
  std::int64_t handovers_ = 0;
  std::unordered_map<std::int32_t, int> othersConfiguredFor_;  // how many other live hosts, by DVR
  double shareSum_ = 0;                                        // this host's share before rounding up
  int share_ = 0;
};

// The process object's one.
HostShares& Shares();

}  // namespace vistrand
