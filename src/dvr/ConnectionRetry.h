#pragma once

#include <QSet>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "foundation/Backoff.h"
#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand {

class frmDisplayTemplate;

// The one reconnect policy of a server-mode display window. The DVR control
// only reports what happened to the link (a failed Connect, an unasked
// SERVER CLOSED); this decides when the window connects again: after the
// backoff of Backoff (1 s doubling to 60 s, with jitter so that the DVRs of a
// restarted site do not come back in lockstep), and never without a DVR login
// of its own: while the pool has none to give, nothing is sent to the DVR and
// the pool is looked at every kLoginLookMs. A DVR whose every login a live
// host elsewhere holds is standby, no fault: it says so in one main-log line,
// tells the host nothing, and looks at the pool with the process's other
// standbys (StandbyLookRound) until a login comes free. Each decision writes
// one main-log line.
//
// It also decides which failures the host (event 10316) and the operator
// hear of: each distinct message once per outage, an outage ending when the
// DVR accepts a connection. A DVR that stays down for a week raises one host
// event, not one a minute; one that answers again but refuses the log-in is
// new news.
class ConnectionRetry {
 public:
  static constexpr int kLoginLookMs = 5000;
  // The host's message when no login is free; nothing was sent to the DVR.
  static inline const QString kNoFreeLoginMessage =
      QStringLiteral("NO FREE DVR LOGIN, NOTHING SENT TO THE DVR");
  // The host's message when the pool could not be read (the database failed).
  static inline const QString kLoginPoolFailedMessage =
      QStringLiteral("DVR LOGIN POOL UNAVAILABLE, NOTHING SENT TO THE DVR");
  // The host's message when the login has no password that can be used
  // (empty, or it cannot be decrypted), or a Connect would have gone without a user.
  static inline const QString kNoPasswordMessage =
      QStringLiteral("DVR LOGIN WITHOUT A USABLE PASSWORD, NOTHING SENT TO THE DVR");

  explicit ConnectionRetry(frmDisplayTemplate& window);
  ~ConnectionRetry();
  ConnectionRetry(const ConnectionRetry&) = delete;
  ConnectionRetry& operator=(const ConnectionRetry&) = delete;

  void setBackoff(Backoff::Settings settings) { backoff_.setSettings(settings); }
  const Backoff& backoff() const { return backoff_; }
  bool pending() const { return timer_.isActive(); }
  int interval() const { return timer_.interval(); }  // the wait scheduled last
  int retries() const { return retries_; }            // attempts made since the last accepted connection
  bool waitingForLogin() const { return waitingForLogin_; }
  bool closing() const { return closing_; }
  // A take is on its way (LoginTakeBatch: the server object's first, or the window's own before a retry):
  // no Connect leaves, and no other take is made, until it is answered.
  void setTakeUnderWay(bool underWay) { takeUnderWay_ = underWay; }
  bool takeUnderWay() const { return takeUnderWay_; }
  // The server object's first take came back without a login (answer; look: the DVR's logins as the
  // worker saw them): the window's next LoginForConnect waits for one with it instead of taking again on
  // the event loop. A retry takes afresh.
  void TakeRefused(LoginPoolAnswer answer, const LoginPoolLook& look) { refused_ = Refusal{answer, look}; }
  // Another live host serves the DVR (its every login held elsewhere), or will (the DVR is its share).
  bool standby() const { return !standbyKey_.isEmpty(); }

  // A failure with sMessage: true when the host and the operator are to be
  // told. A window that is not in server mode never retries by itself, so
  // each of its failures is told.
  bool FailureToReport(const QString& sMessage);
  // FailureToReport, and when true host event 10316 with sMessage.
  bool Report(const QString& sMessage);
  // After a failed connection attempt's own steps: schedules the next attempt.
  void AttemptFailed(const QString& sMessage, bool reported);
  // The logged-in link ended without a Close of ours: schedules a reconnect
  // with the login the window holds.
  void LinkLost(const QString& sMessage, bool reported);
  // The DVR is handed over to another host (its share): the end of the link that follows is no fault,
  // the host hears nothing of it, and the window looks for a login at once, as a standby does.
  void HandedOver() { handedOver_ = true; }
  bool handedOver() const { return handedOver_; }
  // Before a Connect leaves: true when the window holds a DVR login. One that
  // gave its own back asks the pool for one (off the event loop: false now,
  // and the answer connects). False when none is free: the host is told, and
  // the pool is looked at again every kLoginLookMs.
  bool LoginForConnect();
  // A Connect was about to leave without a user or a password: it does not;
  // the login goes back and the pool is looked at as while none is free.
  void NoCredentials();
  // The DVR accepted the connection: the outage is over.
  void Accepted();
  // The window begins to close for good: no retry from now on.
  void Closing();
  // The window unloaded: everything back to the start.
  void Reset();

  // The timer's handler: one more connection attempt (or look at the pool).
  void onRetryTimer();
  // A standby's answer from the round: a login a take may get is taken at
  // once; one still held stays standby, a new holder said.
  void StandbyLooked(const LoginPoolLook& look);

 private:
  QString Head() const;
  // failure: the DVR's message (or why no attempt was made), for the site watch.
  void Schedule(const QString& why, const QString& failure);
  // A login in hand: standby or waiting ends.
  void LoginHeld();
  // Asks the pool for a login: true when answered at once with one.
  bool AskLogin();
  void TakeAnswered(std::uint64_t serial, LoginPoolAnswer answer, const QString& userName,
                    const QString& password, const LoginPoolLook* look);
  // No login to connect with (answer says why): told once per kind, looked for again every kLoginLookMs.
  // look: the pool as a take just saw it; without one, a refused take looks on the event loop's connection.
  void WaitForLogin(LoginPoolAnswer answer, const LoginPoolLook* look = nullptr);
  // Standby (why: for the status; said: for the main log): said once, and again only when key (who
  // serves the DVR) changes, never told to the host; the pool is looked at by the standby round.
  void Standby(const QString& why, const QString& said, const QString& key);
  void LeaveStandby();

  frmDisplayTemplate& window_;
  QTimer timer_;
  Backoff backoff_;
  int retries_ = 0;
  int loginLooks_ = 0;
  bool closing_ = false;
  bool handedOver_ = false;
  bool waitingForLogin_ = false;
  bool takeUnderWay_ = false;
  bool askingTake_ = false;  // within AskLogin: an answer at once connects through its return
  bool takenAtOnce_ = false;
  std::uint64_t takeSerial_ = 0;  // the window's life a take answers (Reset starts another)
  struct Refusal {
    LoginPoolAnswer answer;
    LoginPoolLook look;
  };
  std::optional<Refusal> refused_;  // the first take's, until the Connect it stops
  QString waitingMessage_;          // why it waits: no login free, or the pool unreadable
  QSet<QString> reported_;          // messages told in this outage, upper case
  QString standbyKey_;              // who serves the DVR while standby; empty otherwise
  std::uint64_t standbyPlace_ = 0;  // the place in StandbyLookRound; 0 when not in it
};

}  // namespace vistrand
