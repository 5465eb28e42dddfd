// A main-log entry as a server object writes one for every event it reports,
// beside a floor measured in the same run that makes the same system calls for
// each (LineAgainstFloor.h).
#include <benchmark/benchmark.h>

#include <QFile>

#include "LineAgainstFloor.h"
#include "LogBenchFolder.h"
#include "foundation/Log.h"

namespace vistrand {
namespace {

void BM_LogLineAgainstFloor(benchmark::State& state) {
  bench::LogBenchFolder folder;
  const QString line = QStringLiteral(
      "Vistrand, clsVistrand, GenerateAlert(Vistrand-100) the camera is not in the database: "
      "Camera=17, sEventType=Alarm, Address=THROUGHPUT-0");
  const QByteArray bytes = ("01/02/2027 08:00:00 PM\t" + line).toUtf8() + "\r\n";
  bench::LineAgainstFloor(
      state, 10000, [&] { LogAlwaysEventFile(line); }, bytes,
      QFile::encodeName(folder.FilePath(QStringLiteral("floor.log"))));
}
BENCHMARK(BM_LogLineAgainstFloor)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrand
