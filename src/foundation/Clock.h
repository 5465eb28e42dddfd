#pragma once

#include <QDateTime>
#include <functional>

namespace vistrand {

// The clocks a test put in place of the system's (empty: the system's), a part
// of the process object.
struct ProcessClocks {
  std::function<QDateTime()> local;
  std::function<qint64()> monotonic;
};

// The wall clock that log time stamps, event records and alarm rows read.
// Tests replace it to get fixed times; production uses the system's local time,
// its zone file looked at once a second at most (LocalZoneWatch, on a clock of
// its own: reading it reads no clock of ProcessClocks).
QDateTime CurrentLocalTime();
void SetLocalClock(std::function<QDateTime()> clock);  // empty function restores the system clock

}  // namespace vistrand

namespace vistrand {

// Milliseconds on a monotonic clock, for waits and time-outs. Tests replace it
// so that a 5-second wait ends at once.
qint64 MonotonicMilliseconds();
void SetMonotonicClock(std::function<qint64()> clock);  // empty function restores the steady clock

}  // namespace vistrand
