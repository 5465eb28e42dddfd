#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <functional>

namespace vistrand::bench {

// A log line measured beside a floor that makes the calls a kept-open log
// makes for each line: a look at its path (a rotation may have moved it) and
// one append of the line's bytes. Each iteration writes perPass lines by
// writeLine, then perPass floor lines of bytes to floorPath; the rates and
// their ratio are the counters lines_per_s, floor_lines_per_s and vs_floor.
inline void LineAgainstFloor(benchmark::State& state, int perPass, const std::function<void()>& writeLine,
                             const QByteArray& bytes, const QByteArray& floorPath) {
  const int floor = ::open(floorPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (floor < 0) {
    state.SkipWithError("the floor's file could not be opened");
    return;
  }
  double lineSeconds = 0;
  double floorSeconds = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < perPass; ++i) writeLine();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    lineSeconds += seconds;
    state.SetIterationTime(seconds);
    clock.restart();
    for (int i = 0; i < perPass; ++i) {
      struct stat named {};
      ::stat(floorPath.constData(), &named);
      if (::write(floor, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
        state.SkipWithError("the floor's write failed");
        break;
      }
    }
    floorSeconds += double(clock.nsecsElapsed()) / 1e9;
  }
  ::close(floor);
  const double lines = double(perPass) * double(state.iterations());
  state.counters["lines_per_s"] = lines / lineSeconds;
  state.counters["floor_lines_per_s"] = lines / floorSeconds;
  state.counters["vs_floor"] = floorSeconds / lineSeconds;
}

}  // namespace vistrand::bench
