#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "eventloop/SharedTimer.h"
#include "eventloop/WorkerThread.h"
#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand {

// The looks at the pool of every standby server object of the process (its
// DVR's login held by a live host elsewhere): one beat every kStandbyLookMs
// lists the logins of each standby DVR, one statement each, on the host
// database's look-up worker (Database().lookups), so that a thousand standby
// DVRs neither hold the event loop nor each try a take there to find none
// free. The answers come back on the event loop, where a DVR whose login a
// take may now get (given back by a closing host, or its lease lapsed) takes
// it at once. A round that cannot list the pool is said once, and its
// recovery once; its standbys stay as they are until a round lists again.
class StandbyLookRound {
 public:
  // Short, so that a login a closing host gives back is taken within a few
  // seconds; one small SELECT per standby DVR per beat.
  static constexpr int kStandbyLookMs = 2000;
  using Answer = std::function<void(const LoginPoolLook&)>;

  // The round of the process, made on first use in the process object's
  // ticks; it lasts as long as the process object.
  static StandbyLookRound& Process();
  // The round if it was made and still exists, else null.
  static StandbyLookRound* Existing();

  StandbyLookRound();
  StandbyLookRound(const StandbyLookRound&) = delete;
  StandbyLookRound& operator=(const StandbyLookRound&) = delete;

  // A standby takes part from Join (which gives its place) until Leave; answer
  // is called on the event loop with each look at dvrConfig's logins.
  std::uint64_t Join(std::int32_t dvrConfig, Answer answer);
  void Leave(std::uint64_t place);
  bool IsTicking() const { return timer_.isActive(); }
  // A round sent to the worker whose answers have not come back.
  bool IsUnderWay() const;

  // The timer's handler, callable directly: sends one round.
  void TimerStandbyLookRound();

 private:
  struct Member {
    std::int32_t dvrConfig = 0;
    Answer answer;
  };
  using Sent = std::vector<std::pair<std::uint64_t, std::int32_t>>;
  // One look per DVR sent, in order; the first failure ends the round (failure says why).
  static std::vector<LoginPoolLook> Look(DatabaseConnection& connection, const Sent& sent, QString& failure);
  void Answered(const Sent& sent, const std::vector<LoginPoolLook>& looks, const QString& failure);

  std::map<std::uint64_t, Member> members_;
  std::uint64_t nextPlace_ = 1;
  qint64 sentMs_ = -1;  // when the round under way was sent; -1 when none is
  bool failing_ = false;
  SharedTimer timer_;
  ReplyGuard<StandbyLookRound> guard_{this};  // last: answers find the round gone before the rest goes
};

}  // namespace vistrand
