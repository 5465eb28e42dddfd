#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "hostdb/loginpool/LoginHolder.h"
#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand {

class frmDisplayTemplate;
class LeaseRenewalRound;

// Renews, every lease period, the lease on the DVR login that a server
// object's display window holds, so that the pool keeps it for this holder
// and hands it to another only after the holder is gone for three periods.
// The renewals of every server object with the same period go together, off
// the event loop (LeaseRenewalRound).
class LoginLeaseRenewal {
 public:
  using WindowLookup = std::function<std::shared_ptr<frmDisplayTemplate>()>;
  explicit LoginLeaseRenewal(WindowLookup window);
  ~LoginLeaseRenewal();
  LoginLeaseRenewal(const LoginLeaseRenewal&) = delete;
  LoginLeaseRenewal& operator=(const LoginLeaseRenewal&) = delete;

  // Renews every periodSeconds from now on; serverId names the server object in the log.
  void Start(const QString& serverId, std::int32_t periodSeconds);
  void Stop();
  bool IsActive() const { return round_ != nullptr; }

  // The login the window holds now under its lease; none while it holds none.
  std::optional<HeldLogin> Held() const;

  // Renews the lease at once, on the event loop's connection (callable
  // directly). A lease found lost is logged once and the login counted as
  // given back, so it is neither renewed nor released again.
  void TimerLeaseRenewal();
  // The round's answer for the login it renewed (sentMs: the monotonic time
  // the round was sent). A lost lease is checked again at once, while the
  // window still holds that login.
  void RoundAnswered(const HeldLogin& renewed, LeaseRenewal answer, qint64 sentMs);
  // At every beat of the round, and at the deadline it arms: a lease not
  // renewed for kAskBeforeLapse periods is in doubt, which only the host
  // database can settle: the round's renewal (sent now, or under way) keeps
  // the session when it lands and ends it when the lease is lost. One not
  // renewed for kEndBeforeLapse periods may lapse before any answer lands, and
  // another host may then take the login: the session ends now, before it
  // can. A loop that was only busy for a while thus keeps its sessions, and
  // two hosts never use one login. The monotonic time by which a lease in
  // doubt must have been renewed; none when it is not in doubt (or has ended).
  std::optional<qint64> CheckLapse();

  // Periods without a renewal after which the lease is in doubt, and after
  // which the session ends without waiting for the database (the lease lapses
  // after kLeasePeriodsToLapse, counted from when the database renewed it,
  // which is after the round was sent).
  static constexpr double kAskBeforeLapse = 1.5;
  static constexpr double kEndBeforeLapse = 2.5;

 private:
  void LeaseLost(frmDisplayTemplate& window);
  // Ends the DVR session at once and counts the login as given back (the pool gives it to this holder first).
  void EndSession(frmDisplayTemplate& window, const QString& why);

  WindowLookup window_;
  QString serverId_;
  std::int32_t periodSeconds_ = 0;
  LeaseRenewalRound* round_ = nullptr;
  std::uint64_t place_ = 0;
  qint64 renewedMs_ = 0;  // monotonic send time of the last renewal that landed
};

}  // namespace vistrand
