/*
 * Measures what one call costs when parsing command records, writing or filtering a debug entry,
 * and skipping a trace line. The parsing benchmarks build their message before the timed loop they
 * share, which reports bytes per second and a record count. The logging ones each hold a temporary
 * program folder whose constructor resets the process-wide switches, so a benchmark's own switch
 * settings must come after it.
 */
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "LogBenchFolder.h"
#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/LogSwitches.h"
#include "foundation/Trace.h"
#include "wsprotocol/TokenParser.h"

namespace vistrand {
namespace {

const QByteArray S(1, kRecordStart), E(1, kRecordEnd), F(1, kFieldSeparator);

// A generated-alarm command: code, camera, duration, camera name, user, workstation.
QByteArray AlarmRecord(int camera) {
  return S + "32" + F + QByteArray::number(camera) + F + "30" + F + "Loading bay camera " +
         QByteArray::number(camera) + F + "operator" + F + "WS-01" + E;
}

QByteArray MessageOf(qsizetype minimumSize, int minimumRecords) {
  QByteArray message;
  // Adds whole records until both minimums are met: (0, 10) gives ten, while (30 * 1024, 0) stops
  // at the first record to reach 30720 bytes and may run slightly over.
  for (int i = 0; message.size() < minimumSize || i < minimumRecords; ++i) message += AlarmRecord(i % 16 + 1);
  return message;
}

void ParseMessage(benchmark::State& state, const QByteArray& message) {
  TokenTable table;
  for (auto _ : state) {
    const bool consumed = ProcessToken(message, S, E, F, table, false);
    benchmark::DoNotOptimize(consumed);
    benchmark::DoNotOptimize(table.data());
  }
  state.SetBytesProcessed(state.iterations() * message.size());
  state.counters["records"] = static_cast<double>(table.size());
}

void BM_ProcessToken_TenRecords(benchmark::State& state) { ParseMessage(state, MessageOf(0, 10)); }
BENCHMARK(BM_ProcessToken_TenRecords);

void BM_ProcessToken_30KB(benchmark::State& state) { ParseMessage(state, MessageOf(30 * 1024, 0)); }
BENCHMARK(BM_ProcessToken_30KB);

// A level-8 debug entry: written (open, append, close) when written=1, filtered out when 0.
void BM_LogDebug(benchmark::State& state) {
  bench::LogBenchFolder folder;
  // Level 8 is bit 7 of the mask; 0 leaves no level on.
  Switches().LogLevelMask = state.range(0) ? 1 << 7 : 0;
  const QString message =
      QStringLiteral("Vistrand, clsVistrand, ProcessDataArrival(1-2-3) Index=4, sData=32;");
  for (auto _ : state) LogDebug(message, 8);
}
BENCHMARK(BM_LogDebug)->ArgName("written")->Arg(1)->Arg(0);

// A trace line with fields, filtered out: the text is never built.
void BM_Trace_LevelOff(benchmark::State& state) {
  bench::LogBenchFolder folder;
  const QString id = QStringLiteral("1-2-3");
  int camera = 5;
  for (auto _ : state) {
    Trace(8, [&] {
      return TraceFields(TraceHead(u"Vistrand", u"GenerateAlert", id))(u"Camera", camera)(u"blnSaveInDB",
                                                                                          true)
          .end();
    });
    // Makes the compiler assume camera may have changed, so it cannot treat the captured value as
    // a constant across iterations.
    benchmark::DoNotOptimize(camera);
  }
}
BENCHMARK(BM_Trace_LevelOff);

}  // namespace
}  // namespace vistrand
