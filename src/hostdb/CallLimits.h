#pragma once

namespace vistrand {

// How long one database call may wait, per connection. The event loop's
// connection gives up quickly, so that a database that is down, locked or
// slow never stalls every DVR and workstation of the process; workers and
// tools may wait longer.
struct CallLimits {
  int sqliteBusyWaitMs;         // how long SQLite waits for a lock held by another connection
  int statementTimeoutMs;       // PostgreSQL's statement_timeout; 0 for none
  int connectTimeoutSeconds;    // PostgreSQL's connect_timeout (libpq takes at least 2)
  bool overrideConnectTimeout;  // true: the limit holds even when the connection string sets its own

  // The process-wide connection used on the event loop (the login pool).
  static constexpr CallLimits EventLoop() { return {250, 2000, 2, true}; }
  // A worker's own connection (alarm-row delivery, look-ups in the background).
  static constexpr CallLimits Worker() { return {5000, 30000, 10, false}; }
  // The command-line tools: schema work may take long.
  static constexpr CallLimits Tool() { return {5000, 0, 10, false}; }
};

}  // namespace vistrand
