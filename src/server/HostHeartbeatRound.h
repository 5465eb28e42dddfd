#pragma once

#include <QString>
#include <cstdint>
#include <set>
#include <vector>

#include "eventloop/SharedTimer.h"
#include "eventloop/WorkerThread.h"
#include "hostdb/loginpool/HostHeartbeat.h"

namespace vistrand {

// This host's heartbeat in the host database, and the shares that follow from
// it: one round per period (the shortest login lease period of the host's
// DVRs) beats the host's row and reads the live hosts on the host database's
// look-up worker (Database().lookups), off the event loop; the answer, back
// on the event loop, updates the shares (Shares()) and, when this host serves
// more than its share, hands one DVR over: its DVR session ends at once, then
// its login goes back to the pool, for the host below its share to take. A
// round that cannot reach the database is said once, and its recovery once.
class HostHeartbeatRound {
 public:
  HostHeartbeatRound();
  HostHeartbeatRound(const HostHeartbeatRound&) = delete;
  HostHeartbeatRound& operator=(const HostHeartbeatRound&) = delete;

  // A server object of this computer starts on the DVR, renewing its lease every leaseSeconds: the round
  // beats from now on (at once the first time), at the shortest period it has been given.
  void Join(std::int32_t dvrConfig, std::int32_t leaseSeconds, const QString& computerName);
  bool IsTicking() const { return timer_.isActive(); }
  std::int32_t periodSeconds() const { return periodSeconds_; }

  // The timer's handler, callable directly: sends one round unless one is under way.
  void TimerHostHeartbeat();
  // A round's answer (callable directly): hosts is every live host, failure why none could be read.
  void Answered(const std::vector<LiveHost>& hosts, const QString& failure, bool declared);

  // A clean exit (every DVR closed): no more beats, and the row goes, so that the other hosts take this
  // one's share at once instead of after three periods. Uses the event loop's connection.
  void End();

 private:
  // This host's DVRs (their display windows) as the round finds them.
  static void ReadWindows(std::set<std::int32_t>& configured, std::set<std::int32_t>& serving);
  void HandOver(std::int32_t dvrConfig);

  QString computerName_;
  std::int32_t periodSeconds_ = 0;
  qint64 sentMs_ = -1;          // when the round under way was sent; -1 when none is
  qint64 failingSinceMs_ = -1;  // the first failed round since the last good one
  bool cleared_ = false;        // the rows of gone hosts were removed (once per start)
  bool undeclaredSaid_ = false;
  SharedTimer timer_;
  ReplyGuard<HostHeartbeatRound> guard_{this};  // last: answers find the round gone before the rest goes
};

// The process object's one.
HostHeartbeatRound& HostHeartbeat();

}  // namespace vistrand
