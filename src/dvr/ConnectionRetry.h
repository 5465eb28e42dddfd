#pragma once

#include <QString>
#include <QTimer>

namespace vistrand {

class frmDisplayTemplate;

// Brings a server-mode display window back to its DVR after a failed
// connection attempt (a DVR that was down, refused or did not answer):
// MakeConnection again after a backoff, 5 s doubling to 5 min, until the DVR
// accepts or the window begins to close. Each decision writes one main-log line.
//
// It also decides which failures the host and the operator hear of: the first
// of a run of failed attempts, and any whose message differs from the last one
// reported. A DVR that stays down for a week then raises one host event, not
// one every five minutes; a DVR that answers again but refuses the log-in is
// reported anew.
class ConnectionRetry {
 public:
  static constexpr int kDefaultInitialMs = 5000;
  static constexpr int kDefaultMaximumMs = 5 * 60 * 1000;

  explicit ConnectionRetry(frmDisplayTemplate& window);

  // The backoff: the first retry after initialMs, each further one after
  // twice the wait before, at most maximumMs.
  void setDelaysMs(int initialMs, int maximumMs);
  int delayMs() const { return delayMs_; }  // the wait before the next retry to be scheduled
  bool pending() const { return timer_.isActive(); }
  int interval() const { return timer_.interval(); }  // the wait of the retry scheduled last
  int retries() const { return retries_; }            // retries made since the last accepted connection

  // A connection attempt failed with sMessage: true when the host (event
  // 10316) and the operator (message box) are to be told. A window that is
  // not in server mode never retries by itself, so each of its failures is told.
  bool FailureToReport(const QString& sMessage);
  // After the failure's own steps: schedules the next retry of a server-mode window.
  void AttemptFailed(const QString& sMessage, bool reported);
  // The DVR accepted the connection: no retry, and the next failure is told again.
  void Accepted();
  // The window begins to close for good: no retry from now on.
  void Closing();
  // The window unloaded: everything back to the start.
  void Reset();

  // The retry timer's handler: one more connection attempt, with the DVR
  // login taken again from the pool when the failure gave it back.
  void onRetryTimer();

 private:
  QString Head() const;
  // failure: the DVR's message (or why no attempt was made), for the site watch.
  void Schedule(const QString& why, const QString& failure);
  bool TakeLoginAgain();

  frmDisplayTemplate& window_;
  QTimer timer_;
  int initialMs_ = kDefaultInitialMs;
  int maximumMs_ = kDefaultMaximumMs;
  int delayMs_ = kDefaultInitialMs;
  int retries_ = 0;
  bool closing_ = false;
  bool failureReported_ = false;  // a failure of the current run was told
  QString lastReported_;          // its message, upper case
};

}  // namespace vistrand
