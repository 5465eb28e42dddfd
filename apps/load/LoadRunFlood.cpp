// The flood run of vistrand-load: LoadRun's steps with a flooding DVR beside a quiet one.
#include <atomic>
#include <future>

#include "echo-floor/EchoFloorProcess.h"
#include "echo-floor/RoundTripLoad.h"
#include "load/LoadRun.h"
#include "load/ProcessStats.h"

namespace vistrand::load {
namespace {

constexpr int kChannels = 16;
constexpr int kRoundTripClients = 4;
constexpr int kRoundTripsPerBatch = 50;
constexpr int kSettleAfterMs = 30000;
constexpr int kCpuFloorMs = 5000;

struct TripFigures {
  std::vector<double> latenciesUs;
  std::string error;
};

// Batches of command 41 on port until stop is set (at least one batch).
TripFigures RoundTripsUntil(quint16 port, const std::atomic<bool>& stop) {
  // The flag is read only after a batch, so one that is already set gives exactly one batch, which
  // is how the echo server is measured below. An incomplete batch ends the loop, but its latencies
  // are kept.
  TripFigures figures;
  floor::RoundTripLoad load;
  if (!load.Connect("127.0.0.1", port, kRoundTripClients, figures.error)) return figures;
  do {
    const floor::RoundTripFigures batch = load.Run("41", kRoundTripsPerBatch);
    figures.latenciesUs.insert(figures.latenciesUs.end(), batch.latenciesUs.begin(), batch.latenciesUs.end());
    if (!batch.complete) {
      figures.error = batch.error;
      break;
    }
  } while (!stop.load());
  return figures;
}

}  // namespace

// DVR 0 floods and DVR 1 stays quiet, so both counts become two before MakeSite runs. A failed
// step skips the measuring, yet the service is still stopped and the rows are still counted, and
// the note in figures_ reaches the caller either way.
FloodFigures LoadRun::RunFlood(int rate, int seconds, FloodFigures::Kind kind, int fieldBytes) {
  FloodFigures flood;
  flood.kind = kind;
  flood.fieldBytes = fieldBytes;
  flood.floodRate = rate;
  flood.floodSeconds = seconds;
  settings_.dvrs = site_.dvrs = 2;
  if (MakeSite() && StartSimulator() && StartService() && WaitUntilReady()) MeasureFlood(flood);
  StopService();
  CountLoginsAndRows();
  flood.alarmRows = figures_.alarmRows;
  flood.note = figures_.note;
  return flood;
}

// The order of the readings matters: memory and log size at rest, CPU with the round trips already
// running, the flood second by second, late events, settling, then the echo server. Because the
// round trips run through both CPU windows, floorCorePercent and floodCorePercent can be compared.
void LoadRun::MeasureFlood(FloodFigures& flood) {
  const qint64 pid = service_.processId();
  const auto rss = [pid] { return double(ProcessRssBytes(pid).value_or(0)) / (1024.0 * 1024.0); };
  // A condition that never holds turns RunUntil into a plain wait with the event loop still
  // running.
  RunUntil([] { return false; }, 2000);  // the start-up's last work settles
  flood.rssStartMegabytes = rss();
  flood.rssPeakMegabytes = flood.rssStartMegabytes;
  flood.logBytesBefore = LogBytes(site_.folder);
  WorkstationEvents workstations([this](const QString& address, const QString& eventId, const QString& text) {
    OnEvent(address, eventId, text);
  });
  workstations.Connect({site_.WorkstationPort(1)});
  if (!RunUntil([&] { return workstations.Connected() == 1; }, 30000)) {
    Fail(QStringLiteral("the quiet DVR's workstation did not connect"));
    return;
  }
  RunUntil([] { return false; }, 500);
  burst_ = std::make_unique<BurstLatencies>();
  // Declared before trips so that it outlives the thread reading it: a future from std::async
  // waits for its thread when destroyed.
  std::atomic<bool> stop{false};
  auto trips =
      std::async(std::launch::async, [&] { return RoundTripsUntil(site_.WorkstationPort(1), stop); });
  // The floor of the service's CPU: the same round trips and the quiet DVR, before the flood.
  const double floorStartMs = NowMs();
  const double floorCpu = ProcessCpuSeconds(pid).value_or(0);
  RunUntil([] { return false; }, kCpuFloorMs);
  // If the process can no longer be read, the fallback is the starting value and the share is 0.
  // Half a CPU second over a 5-second window gives 10 percent.
  flood.floorCorePercent =
      CorePercent(ProcessCpuSeconds(pid).value_or(floorCpu) - floorCpu, (NowMs() - floorStartMs) / 1000.0);
  const double cpuStart = ProcessCpuSeconds(pid).value_or(0);
  Control(QStringLiteral("select ") + LoadSite::DvrLogicalName(0));
  if (flood.kind == FloodFigures::Kind::Unending) {
    // From the next log-in on: the service's link is dropped, and its reconnect meets the fault.
    Control(QStringLiteral("fault unending on"));
    Control(QStringLiteral("drop"));
  } else {
    Control(
        QStringLiteral("storm %1 %2 %3").arg(flood.floodRate).arg(flood.floodSeconds).arg(flood.fieldBytes));
  }
  Control(QStringLiteral("select ") + LoadSite::DvrLogicalName(1));
  const double floodStartMs = NowMs();
  for (int k = 0; k < flood.floodSeconds; ++k) {
    // Each channel gets a set and then a reset: k = 0 and 1 use channel 1, k = 2 and 3 use channel
    // 2, and k = 32 is back at channel 1.
    const int channel = (k / 2) % kChannels + 1;
    const bool set = k % 2 == 0;
    const QString text = set ? QStringLiteral("camera ") + LoadSite::CameraName(channel)
                             : QStringLiteral("input ") + QString::number(channel);
    // Noted before the command goes out, so an event that comes back at once already has its start
    // time.
    burst_->Expect(BurstLatencies::Key(site_.DvrAddress(1),
                                       set ? QStringLiteral("10334") : QStringLiteral("10312"), text),
                   NowMs());
    Control(QStringLiteral("alarm %1 %2")
                .arg(channel)
                .arg(set ? QStringLiteral("set") : QStringLiteral("reset")));
    RunUntil(
        [&] {
          flood.rssPeakMegabytes = std::max(flood.rssPeakMegabytes, rss());
          // Counted from the flood's start, not from the previous alarm, so delays do not add up:
          // the step for k = 4 ends at 5000 ms.
          return NowMs() - floodStartMs >= 1000.0 * (k + 1);
        },
        2000);
  }
  flood.floodCorePercent =
      CorePercent(ProcessCpuSeconds(pid).value_or(cpuStart) - cpuStart, (NowMs() - floodStartMs) / 1000.0);
  if (flood.kind == FloodFigures::Kind::Unending) {
    Control(QStringLiteral("select ") + LoadSite::DvrLogicalName(0));
    Control(QStringLiteral("fault unending off"));
    Control(QStringLiteral("select ") + LoadSite::DvrLogicalName(1));
  }
  stop = true;
  // The thread finishes its current batch first. Polling keeps the event loop serving the
  // workstation's socket meanwhile, which a blocking get() would not.
  RunUntil([&] { return trips.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 120000);
  const TripFigures service = trips.get();
  if (!service.error.empty()) Fail(QStringLiteral("round trips: ") + QString::fromStdString(service.error));
  flood.command41P50Ms = floor::Percentile(service.latenciesUs, 0.50) / 1000.0;
  flood.command41P99Ms = floor::Percentile(service.latenciesUs, 0.99) / 1000.0;
  // Late alarms get up to 30 more seconds; any still missing leave quietSeen below quietExpected.
  RunUntil([&] { return burst_->Matched() >= burst_->Expected(); }, 30000);
  flood.quietExpected = burst_->Expected();
  flood.quietSeen = burst_->Matched();
  flood.quietP50Ms = PercentileOf(burst_->LatenciesMs(), 0.50);
  flood.quietP99Ms = PercentileOf(burst_->LatenciesMs(), 0.99);
  burst_.reset();
  const double settleStartMs = NowMs();
  RunUntil(
      [&] {
        flood.rssPeakMegabytes = std::max(flood.rssPeakMegabytes, rss());
        return NowMs() - settleStartMs >= kSettleAfterMs;
      },
      kSettleAfterMs + 5000);
  flood.rssAfterMegabytes = rss();
  flood.logBytesAfter = LogBytes(site_.folder);
  flood.loadAverage = LoadAverage();
  // The floor: the same round trips against the out-of-process echo server.
  floor::EchoFloorProcess floorProcess(settings_.floorProgram);
  QString error;
  if (!floorProcess.Start(error)) {
    Fail(error);
    return;
  }
  std::atomic<bool> once{true};
  auto floorTrips =
      std::async(std::launch::async, [&] { return RoundTripsUntil(floorProcess.Port(), once); });
  RunUntil([&] { return floorTrips.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 120000);
  const TripFigures floorFigures = floorTrips.get();
  flood.floorP50Ms = floor::Percentile(floorFigures.latenciesUs, 0.50) / 1000.0;
  flood.floorP99Ms = floor::Percentile(floorFigures.latenciesUs, 0.99) / 1000.0;
}

}  // namespace vistrand::load
