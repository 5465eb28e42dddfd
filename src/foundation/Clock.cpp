#include "foundation/Clock.h"

#include <chrono>

#include "foundation/LocalZoneWatch.h"
#include "foundation/ProcessParts.h"

namespace vistrand {

QDateTime CurrentLocalTime() {
  const ProcessClocks* clocks = FindProcessPart<ProcessClocks>();
  if (clocks && clocks->local) return clocks->local();
  // Before the process object or after it the C library looks at the zone file itself, each time.
  if (ProcessParts::Current()) ProcessPart<LocalZoneWatch>().Refresh();
  return QDateTime::currentDateTime();
}

void SetLocalClock(std::function<QDateTime()> clock) {
  if (clock)
    ProcessPart<ProcessClocks>().local = std::move(clock);
  else if (ProcessClocks* clocks = FindProcessPart<ProcessClocks>())
    clocks->local = nullptr;
}

qint64 MonotonicMilliseconds() {
  const ProcessClocks* clocks = FindProcessPart<ProcessClocks>();
  if (clocks && clocks->monotonic) return clocks->monotonic();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetMonotonicClock(std::function<qint64()> clock) {
  if (clock)
    ProcessPart<ProcessClocks>().monotonic = std::move(clock);
  else if (ProcessClocks* clocks = FindProcessPart<ProcessClocks>())
    clocks->monotonic = nullptr;
}

}  // namespace vistrand
