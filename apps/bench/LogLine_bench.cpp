// A main-log entry as a server object writes one for every event it reports,
// beside a floor measured in the same run that makes the same system calls for
// each: the look at the log's path (logrotate may have moved it) and one append
// of the entry's bytes to a file kept open.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/LogSwitches.h"

namespace vistrand {
namespace {

constexpr int kEntriesPerPass = 10000;

// A program folder of its own, with the switches as a server object leaves them.
class LogFolder {
 public:
  LogFolder() {
    qputenv("VISTRAND_HOME", folder_.path().toUtf8());
    ResetSwitchesToProcessStart();
    InitializeConstants();
    Switches().blnUnattended = true;
  }
  ~LogFolder() {
    ResetSwitchesToProcessStart();
    qunsetenv("VISTRAND_HOME");
  }
  QString FilePath(const QString& name) const { return folder_.filePath(name); }

 private:
  QTemporaryDir folder_;
};

// kEntriesPerPass entries of the line, then as many appends of its bytes with a
// stat each; both rates and their ratio as counters.
void BM_LogLineAgainstFloor(benchmark::State& state) {
  LogFolder folder;
  const QString line = QStringLiteral(
      "Vistrand, clsVistrand, GenerateAlert(Vistrand-100) the camera is not in the database: "
      "Camera=17, sEventType=Alarm, Address=THROUGHPUT-0");
  const QByteArray bytes = ("01/02/2027 08:00:00 PM\t" + line).toUtf8() + "\r\n";
  const QByteArray floorPath = QFile::encodeName(folder.FilePath(QStringLiteral("floor.log")));
  const int floor = ::open(floorPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (floor < 0) {
    state.SkipWithError("the floor's file could not be opened");
    return;
  }
  double entrySeconds = 0;
  double floorSeconds = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kEntriesPerPass; ++i) LogAlwaysEventFile(line);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    entrySeconds += seconds;
    state.SetIterationTime(seconds);
    clock.restart();
    for (int i = 0; i < kEntriesPerPass; ++i) {
      struct stat named {};
      ::stat(floorPath.constData(), &named);
      if (::write(floor, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
        state.SkipWithError("the floor's write failed");
        break;
      }
    }
    floorSeconds += double(clock.nsecsElapsed()) / 1e9;
  }
  ::close(floor);
  const double entries = double(kEntriesPerPass) * double(state.iterations());
  state.counters["entries_per_s"] = entries / entrySeconds;
  state.counters["floor_entries_per_s"] = entries / floorSeconds;
  state.counters["vs_floor"] = floorSeconds / entrySeconds;
}
BENCHMARK(BM_LogLineAgainstFloor)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrand
