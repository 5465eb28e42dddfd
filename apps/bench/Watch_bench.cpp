#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "dvr/DvrStatus.h"
#include "dvr/DvrTable.h"
#include "watch/SiteWatch.h"

namespace vistrand {
namespace {

using Clock = std::chrono::steady_clock;

QString DvrId(int i) { return QStringLiteral("1-%1-%2").arg(i).arg(9000 + i); }

void Fill(DvrTable& watch, int dvrs) {
  for (int i = 0; i < dvrs; ++i) {
    watch.DvrStarted(DvrId(i), QStringLiteral("DVR number ") + QString::number(i),
                     QStringLiteral("10.0.0.1"));
    watch.DvrStateChanged(DvrId(i), i % 2 ? DvrLinkState::LoggedIn : DvrLinkState::Retrying,
                          QStringLiteral("UNABLE TO FIND SERVER"));
    watch.DvrTextArrived(DvrId(i));
  }
}

// The update the event loop makes for every DVR text, against the least any
// thread-safe update costs: a mutex around one atomic add, timed batch for
// batch in turn in the same run. vs_floor is the figure to read.
void BM_WatchDvrTextAgainstFloor(benchmark::State& state) {
  const int dvrs = static_cast<int>(state.range(0));
  DvrTable watch;
  Fill(watch, dvrs);
  const QString last = DvrId(dvrs - 1);
  std::mutex floorMutex;
  std::atomic<std::int64_t> floorCount{0};
  constexpr int kBatch = 1000;
  Clock::duration watchTime{}, floorTime{};
  for (auto _ : state) {
    auto started = Clock::now();
    for (int i = 0; i < kBatch; ++i) watch.DvrTextArrived(last);
    watchTime += Clock::now() - started;
    started = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      std::lock_guard lock(floorMutex);
      floorCount.fetch_add(1, std::memory_order_relaxed);
    }
    floorTime += Clock::now() - started;
    benchmark::DoNotOptimize(floorCount.load());
  }
  const double updates = static_cast<double>(state.iterations()) * kBatch;
  const double watchNs = std::chrono::duration<double, std::nano>(watchTime).count() / updates;
  const double floorNs = std::chrono::duration<double, std::nano>(floorTime).count() / updates;
  state.counters["update_ns"] = watchNs;
  state.counters["floor_ns"] = floorNs;
  state.counters["vs_floor"] = watchNs / floorNs;
}
BENCHMARK(BM_WatchDvrTextAgainstFloor)->Arg(1)->Arg(100)->Arg(1000);

// One scrape's text for N DVRs.
void BM_PrometheusText(benchmark::State& state) {
  DvrTable table;
  Fill(table, static_cast<int>(state.range(0)));
  SiteWatch watch;
  for (int event : {10312, 10316, 10322, 10324, 10334}) watch.HostEventSent(event);
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray text = PrometheusText(table, watch);
    bytes = text.size();
    benchmark::DoNotOptimize(text.constData());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PrometheusText)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vistrand
