#pragma once

#include <QEventLoop>
#include <cstdint>
#include <thread>
#include <vector>

#include "echo-floor/RoundTripLoad.h"

namespace vistrand {

// Runs work on a thread of its own while this thread runs its event loop (the
// server's), and returns when the work is done.
template <typename Work>
void RunBesideEventLoop(Work&& work) {
  QEventLoop loop;
  std::thread worker([&] {
    work();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
}

// The latencies and time of every batch of one kind in a benchmark.
struct BatchFigures {
  std::vector<double> latenciesUs;
  std::int64_t commands = 0;
  double seconds = 0;
  std::int64_t cpuNs = 0;  // of the serving side: the server's thread, or the floor's process

  void Add(const floor::RoundTripFigures& batch) {
    latenciesUs.insert(latenciesUs.end(), batch.latenciesUs.begin(), batch.latenciesUs.end());
    commands += std::int64_t(batch.latenciesUs.size());
    seconds += batch.seconds;
  }
  double Median() const { return floor::Percentile(latenciesUs, 0.5); }
  double P99() const { return floor::Percentile(latenciesUs, 0.99); }
  double PerSecond() const { return seconds > 0 ? double(commands) / seconds : 0; }
  double CpuUsPerCommand() const { return commands > 0 ? double(cpuNs) / 1e3 / double(commands) : 0; }
};

}  // namespace vistrand
