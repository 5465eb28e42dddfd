#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "eventloop/SharedTimer.h"
#include "eventloop/WorkerThread.h"
#include "hostdb/loginpool/LoginHolder.h"
#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand {

class LoginLeaseRenewal;

// The renewal of every DVR login lease of the process that has one period:
// one beat per period renews them all, one after another on the host
// database's look-up worker (Database().lookups), so that a thousand DVRs
// neither wake the process a thousand times per period nor hold the event
// loop for a thousand statements. The answers come back on the event loop;
// a lease found lost is checked there once more before it is given up (it
// may have been given back and taken again since the round began). A round
// that cannot reach the database is said once, and its recovery once.
class LeaseRenewalRound {
 public:
  // The round of this period (seconds), made on first use in the process
  // object's ticks; it lasts as long as the process object.
  static LeaseRenewalRound& For(std::int32_t periodSeconds);

  explicit LeaseRenewalRound(std::int32_t periodSeconds);
  LeaseRenewalRound(const LeaseRenewalRound&) = delete;
  LeaseRenewalRound& operator=(const LeaseRenewalRound&) = delete;

  // A renewal takes part from Join (which gives its place) until Leave.
  std::uint64_t Join(LoginLeaseRenewal& renewal);
  void Leave(std::uint64_t place);
  bool IsTicking() const { return timer_.isActive(); }
  // A round sent to the worker whose answers have not come back.
  bool IsUnderWay() const;

  // The timer's handler, callable directly: judges every lease (a lease in
  // doubt waits for the database's answer, up to its deadline) and sends one round.
  void TimerLeaseRenewalRound();
  // The deadline's handler, callable directly: ends the sessions whose lease
  // in doubt no renewal has settled in time. Armed by the beat for the
  // earliest deadline; nothing in doubt, nothing armed.
  void TimerLapseDeadline();
  bool LapseDeadlineArmed() const { return lapseDeadline_.isActive(); }

 private:
  using Sent = std::vector<std::pair<std::uint64_t, HeldLogin>>;
  void Answered(const Sent& sent, const std::vector<LeaseRenewal>& answers, const QString& failure,
                qint64 sentMs);
  // Judges every lease; arms the deadline of the first still in doubt.
  void CheckLapses();
  // A round's failure, said once until a round succeeds again.
  void Failed(std::size_t leases, const QString& why);
  void Succeeded();

  std::int32_t periodSeconds_;
  std::map<std::uint64_t, LoginLeaseRenewal*> renewals_;
  std::uint64_t nextPlace_ = 1;
  qint64 sentMs_ = -1;  // when the round under way was sent; -1 when none is
  bool failing_ = false;
  SharedTimer timer_;
  QTimer lapseDeadline_;
  ReplyGuard<LeaseRenewalRound> guard_{this};  // last: answers find the round gone before the rest goes
};

}  // namespace vistrand
