// What one wake-up of the event loop costs while it watches many idle
// descriptors (a process with a thousand DVR links and their workstations),
// for the dispatcher VISTRAND_EVENT_DISPATCHER names: a 1 ms timer wakes the
// loop while N idle sockets are watched for reading; the figure is the CPU
// time of the loop's thread per wake-up.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <vector>

namespace vistrand {
namespace {

qint64 ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// N connected socket pairs, one end of each watched for reading and never written to.
class IdleSockets {
 public:
  explicit IdleSockets(int count) {
    for (int i = 0; i < count; ++i) {
      int ends[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return;
      descriptors_.push_back(ends[0]);
      descriptors_.push_back(ends[1]);
      notifiers_.push_back(std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read));
    }
  }
  ~IdleSockets() {
    notifiers_.clear();
    for (int descriptor : descriptors_) ::close(descriptor);
  }
  int Watched() const { return int(notifiers_.size()); }

 private:
  std::vector<int> descriptors_;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
};

void BM_IdleWakeUp(benchmark::State& state) {
  constexpr int kWakeUps = 500;
  IdleSockets sockets(int(state.range(0)));
  if (sockets.Watched() != state.range(0)) {
    state.SkipWithError("could not open the sockets");
    return;
  }
  qint64 cpuNs = 0;
  std::int64_t wakeUps = 0;
  for (auto _ : state) {
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    int left = kWakeUps;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      if (--left == 0) loop.quit();
    });
    tick.start(1);
    const qint64 before = ThreadCpuNs();
    loop.exec();
    cpuNs += ThreadCpuNs() - before;
    wakeUps += kWakeUps;
  }
  state.counters["cpu_us_per_wakeup"] = double(cpuNs) / 1e3 / double(wakeUps);
}
BENCHMARK(BM_IdleWakeUp)->Arg(16)->Arg(256)->Arg(2000)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrand
