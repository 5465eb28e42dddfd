#include <benchmark/benchmark.h>

#include <QStringList>

#include "dvr/ResponseParser.h"
#include "dvrprotocol/DvrElementReader.h"

namespace vistrand {
namespace {

// Answers and event reports as a busy DVR sends them, one line each.
const QStringList& Lines() {
  static const QStringList lines = {
      QStringLiteral(
          "<RESPONSE>MoveView</RESPONSE><VIEW>DVR1-VIEW-3</VIEW><MESSAGE>SIZE/POSITION CHANGED</MESSAGE>"),
      QStringLiteral(
          "<RESPONSE>BeginLiveStream</RESPONSE><VIEW>DVR1-VIEW-5</VIEW><VS>DVR1</VS><CHANNEL>6</CHANNEL>"
          "<MESSAGE>LIVE STREAM STARTED</MESSAGE>"),
      QStringLiteral("<EVENT>EventPolling</EVENT><VS>DVR1</VS><CHANNEL>3</CHANNEL><TYPE>Alarm</TYPE>"
                     "<STATUS>Set</STATUS><TIMESTAMP>2026-12-30 10:25:22</TIMESTAMP>"),
      QStringLiteral("<RESPONSE>EventPolling</RESPONSE><VS>DVR1</VS><COMMAND>Enable</COMMAND>"
                     "<MESSAGE>SUCCEEDED</MESSAGE>"),
  };
  return lines;
}

// The floor: the least any reader that hands out its own copies must do,
// one pass over the line that copies every character once.
void BM_DvrLineCopyFloor(benchmark::State& state) {
  const QStringList& lines = Lines();
  qsizetype k = 0;
  for (auto _ : state) {
    const QString& line = lines[k++ % lines.size()];
    QString copy(line.constData(), line.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DvrLineCopyFloor);

// The one element reader as the control and the simulator use it (plain names).
void BM_ReadDvrElementsPlainNames(benchmark::State& state) {
  const QStringList& lines = Lines();
  qsizetype k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ReadDvrElements(lines[k++ % lines.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadDvrElementsPlainNames);

// The display window's parser: blanks taken off, any name, the elements into sResult.
void BM_ResponseParserParse(benchmark::State& state) {
  const QStringList& lines = Lines();
  ResponseParser parser;
  qsizetype k = 0;
  for (auto _ : state) {
    ResponseElements sResult;
    std::int16_t option = 1;
    benchmark::DoNotOptimize(parser.ParseResponse(lines[k++ % lines.size()], sResult, option));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResponseParserParse);

}  // namespace
}  // namespace vistrand
