#include "foundation/Clock.h"

#include <chrono>

#include "foundation/ProcessParts.h"

namespace vistrand {

QDateTime CurrentLocalTime() {
  const ProcessClocks* clocks = FindProcessPart<ProcessClocks>();
  return clocks && clocks->local ? clocks->local() : QDateTime::currentDateTime();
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
