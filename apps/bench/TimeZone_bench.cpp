#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "timesync/IcuTimeZoneKeys.h"
#include "timesync/RegistryExportWriter.h"
#include "timesync/TimeZoneList.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

// The whole table as every Initialize builds it: read the source, sort, find the machine's zone.
void BuildTable(benchmark::State& state, const TimeZoneSourceSettings& settings) {
  TimeZones().sourceSettings = settings;
  for (auto _ : state) {
    TimeZones().TimeZoneList.clear();
    if (!GetTimeZoneList()) state.SkipWithError("the table could not be built");
    benchmark::DoNotOptimize(TimeZones().TimeZoneList.data());
  }
  state.counters["zones"] = static_cast<double>(TimeZones().TimeZoneList.size());
  ResetTimeZonesToProcessStart();
}

void BM_TimeZoneTableFromIcu(benchmark::State& state) {
  BuildTable(state, {TimeZoneSourceKind::Icu, QString()});
}
BENCHMARK(BM_TimeZoneTableFromIcu)->Unit(benchmark::kMillisecond);

void BM_TimeZoneTableFromRegistryExport(benchmark::State& state) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("time-zones.reg"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return state.SkipWithError("no temporary file");
  file.write(RegistryExportText(IcuTimeZoneKeys(QDateTime::currentDateTime())));  // the full table, UTF-16
  file.close();
  BuildTable(state, {TimeZoneSourceKind::RegistryExport, path});
}
BENCHMARK(BM_TimeZoneTableFromRegistryExport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrand
