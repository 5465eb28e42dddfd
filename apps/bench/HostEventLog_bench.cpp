// The built-in host's line for an event record a server object sends its
// workstations (HostEvents.log), as `vistrand run` writes one for every host
// event, beside a floor in the same run that makes the same system calls for
// each (LineAgainstFloor.h).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "LineAgainstFloor.h"
#include "host/HostEventLog.h"

namespace vistrand {
namespace {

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
  bench::LineAgainstFloor(
      state, 10000, [&] { log.writeWorkstationEvent(serverId, record); }, line,
      QFile::encodeName(folder.filePath(QStringLiteral("floor.log"))));
}
BENCHMARK(BM_HostEventLineAgainstFloor)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrand
