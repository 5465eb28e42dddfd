#include "foundation/Clock.h"

namespace vistrand {
namespace {
std::function<QDateTime()>& LocalClock() {
  static std::function<QDateTime()> clock;
  return clock;
}
}  // namespace

QDateTime CurrentLocalTime() {
  auto& clock = LocalClock();
  return clock ? clock() : QDateTime::currentDateTime();
}

void SetLocalClock(std::function<QDateTime()> clock) { LocalClock() = std::move(clock); }

}  // namespace vistrand

#include <chrono>

namespace vistrand {
namespace {
std::function<qint64()>& Monotonic() {
  static std::function<qint64()> clock;
  return clock;
}
}  // namespace

qint64 MonotonicMilliseconds() {
  auto& clock = Monotonic();
  if (clock) return clock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetMonotonicClock(std::function<qint64()> clock) { Monotonic() = std::move(clock); }

}  // namespace vistrand
