#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "takeover/TakeoverSite.h"

namespace vistrand {
class DvrSimulator;
}

namespace vistrand::takeover {

class HostProcess;
class TakeoverWatch;

// What a takeover run measured; every time in milliseconds, -1 when it did not happen.
struct TakeoverFigures {
  int dvrs = 0;
  int leaseSeconds = 0;  // 0: the default
  // The floor: a fresh host started alone until every DVR is logged in.
  qint64 startMs = -1;
  struct Round {
    qint64 killMs = -1;       // kill -9 of the live host until the standby serves every DVR
    qint64 terminateMs = -1;  // SIGTERM of the live host until the standby serves every DVR
    qint64 closedMs = -1;     // SIGTERM until the stopped host has ended
  };
  std::vector<Round> rounds;
  int mostLoggedInPerLogin = 0;  // the DVRs' own count, at every log-in
  int mostLoggedInSeen = 0;      // the most seen at any look on one DVR
  int emptyLogIns = 0;
  QString loadBefore;
  QString loadAfter;
  QString note;  // what went wrong; empty when the run went through
};

// Two real hosts (vistrand run) configured for the same simulated DVRs (in
// this process) on one PostgreSQL database of their own: host-a starts and
// serves, host-b stands by; then, round after round, the live host is killed
// (kill -9), started again as the standby, and the new live host is stopped
// (SIGTERM) and started again, each time timing how long until the other
// serves every DVR. The DVRs count the links logged in on their login at
// every log-in, so a moment with two is seen.
class TakeoverRun {
 public:
  TakeoverRun(TakeoverSite site, QString program, int rounds);
  ~TakeoverRun();

  TakeoverFigures Run();

 private:
  // Runs the event loop, looking at the DVRs every few milliseconds, until done or the time-out.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs);
  bool EveryDvrLoggedIn() const;
  // Starts host and waits until it stands by for every DVR.
  bool StartStandby(HostProcess& host);
  // For each DVR, whether host holds its login now (the host database says).
  std::vector<bool> ServedBy(const HostProcess& host) const;
  // Ends live (hard: kill -9, else SIGTERM) and times the takeover; closedMs when live has ended.
  qint64 Takeover(HostProcess& live, bool hard, qint64* closedMs);

  TakeoverSite site_;
  QString program_;
  int rounds_;
  std::vector<std::unique_ptr<DvrSimulator>> dvrs_;
  TakeoverWatch* watch_ = nullptr;
  int mostLoggedInSeen_ = 0;
};

// The figures as the tool prints them.
QString TakeoverFiguresText(const TakeoverFigures& figures);

}  // namespace vistrand::takeover
