#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vistrand {

// Where a DVR's link stands, as `vistrand status` and the metrics show it.
// Standby: every login of the DVR is held under a live lease by another
// holder (another host serves it); nothing is sent to the DVR, and the pool
// is looked at until a login is free.
enum class DvrLinkState { NotStarted, Connecting, LoggedIn, Retrying, Closing, Closed, Standby };

// "not started", "connecting", "logged in", "retrying", "closing", "closed", "standby".
QString DvrLinkStateText(DvrLinkState state);

// What the DVR table knows of one DVR: a plain copy, read under the table's lock.
struct DvrWatch {
  QString id;  // the server object's ID
  QString name;
  QString address;
  DvrLinkState state = DvrLinkState::Connecting;
  QDateTime since;               // local time of the last change of state
  QDateTime nextAttempt;         // while retrying: when the next connection attempt is due
  QString failure;               // retrying: the DVR's message for the last failed attempt; not started: why;
                                 // standby: who holds the DVR's logins
  QString loginUser;             // the DVR login the server object holds
  QString loginHolder;           // who holds it in the host database (this host, or another)
  QDateTime lastEventTime;       // local time of the DVR's last event report
  QString lastEventType;         // its type: "ALARM INPUT", "VIDEO LOSS", ...
  std::int64_t lastTextMs = -1;  // monotonic time of the last text from the DVR, -1 before the first
  std::int64_t reconnects = 0;   // connection attempts after a failure or a lost link, since start
  int reconnectsToday = 0;       // the same, since local midnight
  QDate reconnectsDay;           // the day reconnectsToday counts
  int workstations = 0;          // workstations connected to this DVR's server object
};

}  // namespace vistrand
