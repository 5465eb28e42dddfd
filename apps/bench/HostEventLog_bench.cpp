// The built-in host's line for an event record a server object sends its
// workstations (HostEvents.log), as `vistrand run` writes one for every host
// event, beside a floor in the same run that makes the same system calls for
// each: the look at the log's path and one append of the line's bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "host/HostEventLog.h"

namespace vistrand {
namespace {

constexpr int kLinesPerPass = 10000;

// An event record (44) as a server object sends it: the record's thirteen fields.
QString EventRecord() {
  QString record = QStringLiteral(
      "\x18"
      "44");
  for (const QString& field :
       {QStringLiteral("10334"), QStringLiteral("01/02/2027 08:00:00 PM"), QStringLiteral("THROUGHPUT-0"),
        QStringLiteral("Bench 0"), QStringLiteral("127.0.1.1"), QStringLiteral("3"),
        QStringLiteral("Camera 3"), QStringLiteral("THROUGHPUT-0-CAM-3"), QStringLiteral("Alarm"),
        QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("")})
    record += u'\x1a' + field;
  return record + u'\x19';
}

void BM_HostEventLineAgainstFloor(benchmark::State& state) {
  QTemporaryDir folder;
  host::EventLogLimits limits;
  limits.maxBytes = qint64(1) << 40;  // no rotation inside the measure
  host::HostEventLog log(folder.filePath(QStringLiteral("HostEvents.log")), nullptr, limits);
  const QString record = EventRecord();
  const QString serverId = QStringLiteral("1-0-9001");
  log.writeWorkstationEvent(serverId, record);
  QFile written(log.path());
  if (!written.open(QIODevice::ReadOnly)) {
    state.SkipWithError("the host's event log was not written");
    return;
  }
  const QByteArray line = written.readAll();  // the same bytes for the floor
  const QByteArray floorPath = QFile::encodeName(folder.filePath(QStringLiteral("floor.log")));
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
    for (int i = 0; i < kLinesPerPass; ++i) log.writeWorkstationEvent(serverId, record);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    lineSeconds += seconds;
    state.SetIterationTime(seconds);
    clock.restart();
    for (int i = 0; i < kLinesPerPass; ++i) {
      struct stat named {};
      ::stat(floorPath.constData(), &named);
      if (::write(floor, line.constData(), size_t(line.size())) != line.size()) {
        state.SkipWithError("the floor's write failed");
        break;
      }
    }
    floorSeconds += double(clock.nsecsElapsed()) / 1e9;
  }
  ::close(floor);
  const double lines = double(kLinesPerPass) * double(state.iterations());
  state.counters["lines_per_s"] = lines / lineSeconds;
  state.counters["floor_lines_per_s"] = lines / floorSeconds;
  state.counters["vs_floor"] = floorSeconds / lineSeconds;
}
BENCHMARK(BM_HostEventLineAgainstFloor)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrand
