/*
 * Runs the service and a DVR simulator as child processes and measures the service through
 * start-up, idling, an event burst, command round trips and shutdown. The steps run in that order
 * and share one set of figures, in which the first failure becomes the note. Long waits go through
 * RunUntil, which keeps handling Qt events on this thread, so that process output and control
 * replies are taken in meanwhile. The measurements need a ready service, while stopping it and
 * counting what its database holds follow a failed start too.
 */
#include "load/LoadRun.h"

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QThread>
#include <future>

#include "echo-floor/EchoFloorProcess.h"
#include "echo-floor/RoundTripLoad.h"
#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseAdministration.h"
#include "load/AlarmRowCount.h"
#include "load/DescriptorBudget.h"
#include "load/FreePorts.h"
#include "load/ProcessStats.h"
#include "load/SentEventCount.h"

namespace vistrand::load {
namespace {

constexpr int kChannels = 16;
// The event numbers expected for a report that sets an alarm and for one that resets it; they
// become part of the key a host event is matched by.
const QString kAlarmStarted = QStringLiteral("10334");
const QString kAlarmEnded = QStringLiteral("10312");

// Kills without asking first, then waits up to 5 s so that the process has ended before its
// QProcess is destroyed.
void EndProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.kill();
  process.waitForFinished(5000);
}

}  // namespace

LoadRun::LoadRun(LoadRunSettings settings) : settings_(std::move(settings)) {
  site_.dvrs = settings_.dvrs;
  site_.folder = settings_.folder;
  // Only standard error is passed through. Standard output stays readable here, because
  // StartSimulator takes the control port from it.
  simulator_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Its own lines are not needed: read and let go, so that it never waits on a full pipe.
  QObject::connect(&service_, &QProcess::readyReadStandardOutput,
                   [this] { service_.readAllStandardOutput(); });
  // A reply can come in pieces, so the bytes gather here until Control finds a whole line.
  QObject::connect(&control_, &QTcpSocket::readyRead, [this] { controlReplies_ += control_.readAll(); });
  clock_.start();
}

// Run leaves the simulator up, so this is where it ends; the service is still running here only if
// Run did not get to stop it.
LoadRun::~LoadRun() {
  EndProcess(service_);
  control_.abort();
  EndProcess(simulator_);
}

// Keeps the first reason and drops later ones, which often follow from it.
void LoadRun::Fail(const QString& why) {
  if (figures_.note.isEmpty()) figures_.note = why;
}

LoadFigures LoadRun::Run() {
  figures_.dvrs = settings_.dvrs;
  // Must come before the processes start, as they take over the limit raised here.
  if (const auto why = RaiseDescriptorLimitFor(settings_.dvrs)) {
    Fail(*why);
    return figures_;
  }
  if (!MakeSite()) return figures_;
  if (StartSimulator() && StartService() && WaitUntilReady()) {
    MeasureIdle();
    MeasureBurst();
    MeasureRoundTrips();
  }
  StopService();
  // Counted after the stop, so the figures show what the service left in its database.
  CountLoginsAndRows();
  return figures_;
}

bool LoadRun::MakeSite() {
  const bool made = Trap(QStringLiteral("vistrand-load, site"), false, [&] {
    // Deletes all the folder holds, so the folder must be one given over to the run. The ports are
    // set before CreateLoadSite, which gets them through site_.
    QDir(site_.folder).removeRecursively();
    site_.dvrPort = FreeLoopbackPort();
    site_.workstationBasePort = FreePortRun(site_.dvrs);
    CreateLoadSite(site_);
    return true;
  });
  if (!made)
    Fail(QStringLiteral("the site could not be made (see DebugUnitdesk.log in ") + site_.folder + u')');
  return made;
}

// Handles events between checks of the condition. The condition is tested before the time, so one
// that is already met succeeds whatever the timeout. With a condition that is never true it serves
// as a pause during which events are still handled. Calls can nest: WaitUntilReady's condition
// calls Control, which waits here again.
bool LoadRun::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

// Sends one line and waits up to 30 s for one line back; an empty string means that none came. A
// reply is matched to its command by order alone, so commands go out one at a time.
QString LoadRun::Control(const QString& command) {
  control_.write(command.toUtf8() + '\n');
  qsizetype end = -1;
  if (!RunUntil([&] { return (end = controlReplies_.indexOf('\n')) >= 0; }, 30000)) return {};
  const QString reply = QString::fromUtf8(controlReplies_.left(end)).trimmed();
  // What follows the line break stays in the buffer for the next call.
  controlReplies_.remove(0, end + 1);
  return reply;
}

bool LoadRun::StartSimulator() {
  simulator_.start(
      settings_.simulatorProgram,
      {QStringLiteral("--count"), QString::number(site_.dvrs), QStringLiteral("--name-pattern"),
       QStringLiteral("Vistrand-%n"), QStringLiteral("--first-number"), QStringLiteral("0"),
       QStringLiteral("--base-address"), site_.dvrBaseAddress, QStringLiteral("--base-port"),
       QString::number(site_.dvrPort), QStringLiteral("--scenario"), site_.SimulatorScenarioPath(),
       QStringLiteral("--control-port"), QStringLiteral("0"), QStringLiteral("--no-stdin")});
  // The simulator is given control port 0 and names the real one in a line of its output; 0 here
  // means not yet told.
  quint16 controlPort = 0;
  const bool listening = RunUntil(
      [&] {
        while (simulator_.canReadLine()) {
          const QByteArray line = simulator_.readLine().trimmed();
          // The port is what follows the last colon: "control on HOST:40123" gives 40123.
          if (line.startsWith("control on ")) controlPort = line.mid(line.lastIndexOf(':') + 1).toUShort();
        }
        return controlPort != 0 || simulator_.state() == QProcess::NotRunning;
      },
      60000);
  // The wait also ends when the simulator does, so its success alone does not mean that a port was
  // named.
  if (!listening || controlPort == 0) {
    Fail(QStringLiteral("the simulator did not start"));
    return false;
  }
  control_.connectToHost(QStringLiteral("127.0.0.1"), controlPort);
  if (!RunUntil([&] { return control_.state() == QAbstractSocket::ConnectedState; }, 10000)) {
    Fail(QStringLiteral("the simulator's control port did not answer"));
    return false;
  }
  return true;
}

bool LoadRun::StartService() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VISTRAND_HOME"), site_.folder);
  // Lets a Qt program run on a machine without a display.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  service_.setProcessEnvironment(environment);
  service_.setWorkingDirectory(site_.folder);
  // Taken before the start, so that the time to readiness includes launching the process.
  serviceStartMs_ = NowMs();
  service_.start(settings_.serviceProgram,
                 {QStringLiteral("run"), QStringLiteral("--config"), site_.ConfigurationPath()});
  if (!service_.waitForStarted(10000)) {
    Fail(QStringLiteral("the service did not start: ") + service_.errorString());
    return false;
  }
  return true;
}

// burst_ is set only while MeasureBurst is counting; events that come at other times are ignored.
void LoadRun::OnEvent(const QString& dvrAddress, const QString& eventId, const QString& text) {
  if (burst_) burst_->Seen(BurstLatencies::Key(dvrAddress, eventId, text), NowMs());
}

bool LoadRun::WaitUntilReady() {
  // Ready: every DVR holds a logged-in link with event polling on, as the simulator counts them.
  const QString expected = QStringLiteral("OK ") + QString::number(site_.dvrs);
  Control(QStringLiteral("select all"));
  QString polling;
  // The limit grows with the site: 60 s and 100 ms per DVR, so 160 s for 1,000 DVRs. A service
  // that ends stops the wait early, which is why the reply is compared again below.
  const bool ready = RunUntil(
      [&] {
        polling = Control(QStringLiteral("polling"));
        return polling == expected || service_.state() == QProcess::NotRunning;
      },
      60000 + 100 * site_.dvrs);
  if (!ready || polling != expected) {
    // mid(3) takes the "OK " off the last reply and leaves the count.
    Fail(QStringLiteral("%1 of %2 DVRs logged in with polling on").arg(polling.mid(3)).arg(site_.dvrs));
    return false;
  }
  figures_.readySeconds = (NowMs() - serviceStartMs_) / 1000.0;
  return true;
}

void LoadRun::MeasureIdle() {
  const qint64 pid = service_.processId();
  RunUntil([] { return false; }, 2000);  // the start-up's last work settles
  // An RSS that cannot be read becomes 0, which KilobytesPerDvr takes as no figure.
  figures_.rssMegabytes = double(ProcessRssBytes(pid).value_or(0)) / (1024.0 * 1024.0);
  const double cpuBefore = ProcessCpuSeconds(pid).value_or(0);
  const double startMs = NowMs();
  RunUntil([] { return false; }, settings_.idleSeconds * 1000);
  const double cpuAfter = ProcessCpuSeconds(pid).value_or(0);
  // The window is measured and not taken from the settings, because the wait can overrun; the CPU
  // share is worked out over the real length.
  figures_.idleSeconds = (NowMs() - startMs) / 1000.0;
  figures_.idleCpuPercent = CorePercent(cpuAfter - cpuBefore, figures_.idleSeconds);
  figures_.loadAverage = LoadAverage();
}

void LoadRun::MeasureBurst() {
  // A workstation on each watched DVR's port takes its event records; those of
  // the others are counted in the host event log.
  const int watched = WatchableDvrs(site_.dvrs);
  figures_.watchedDvrs = watched;
  WorkstationEvents workstations([this](const QString& address, const QString& eventId, const QString& text) {
    OnEvent(address, eventId, text);
  });
  std::vector<quint16> ports;
  for (int i = 0; i < watched; ++i) ports.push_back(site_.WorkstationPort(i));
  workstations.Connect(ports);
  if (!RunUntil([&] { return workstations.Connected() == watched; }, 30000)) {
    Fail(QStringLiteral("%1 of %2 workstations connected").arg(workstations.Connected()).arg(watched));
    return;
  }
  RunUntil([] { return false; }, 500);  // the service takes them on
  SentEventCount sent(site_.HostEventLogPath());
  sent.Advance();
  burst_ = std::make_unique<BurstLatencies>();
  const QString told = QStringLiteral("OK ") + QString::number(site_.dvrs);
  double lastSentMs = 0;
  // Set and Reset in turn on each channel; every command reaches every DVR.
  for (int k = 0; k < settings_.reportsPerDvr; ++k) {
    // Two reports in a row share a channel: k = 0 and 1 set and reset channel 1, k = 2 and 3
    // channel 2, and k = 32 is back at channel 1.
    const int channel = (k / 2) % kChannels + 1;
    const bool set = k % 2 == 0;
    const QString eventId = set ? kAlarmStarted : kAlarmEnded;
    const QString text = set ? QStringLiteral("camera ") + LoadSite::CameraName(channel)
                             : QStringLiteral("input ") + QString::number(channel);
    lastSentMs = NowMs();
    // Expected before the command goes out, because events can arrive while Control is still
    // waiting for its reply, and Seen would not know their keys.
    for (int i = 0; i < watched; ++i)
      burst_->Expect(BurstLatencies::Key(site_.DvrAddress(i), eventId, text), lastSentMs);
    const QString reply = Control(QStringLiteral("alarm %1 %2")
                                      .arg(channel)
                                      .arg(set ? QStringLiteral("set") : QStringLiteral("reset")));
    if (reply != told) Fail(QStringLiteral("a report reached ") + reply.mid(3) + QStringLiteral(" DVRs"));
  }
  // One host event per report and DVR: 100 DVRs with 4 reports each make 400. The watched share is
  // counted apart, since only those events give latencies.
  const int expected = site_.dvrs * settings_.reportsPerDvr;
  const int watchedExpected = burst_->Expected();
  qint64 sentCount = 0;
  // The log is read only once every watched event has come. The limit is 30 s and 20 ms per event,
  // so 38 s for 400 events.
  RunUntil(
      [&] {
        if (burst_->Matched() < watchedExpected) return false;
        sentCount = sent.Advance();
        return sentCount >= expected;
      },
      30000 + 20 * expected);
  figures_.eventsExpected = expected;
  // With every DVR watched the matches are the count; otherwise it comes from the log, held to the
  // number expected.
  figures_.eventsSeen =
      watched == site_.dvrs ? burst_->Matched() : int(std::min<qint64>(sent.Advance(), expected));
  if (figures_.eventsSeen < expected)
    Fail(QStringLiteral("%1 of %2 host events came").arg(figures_.eventsSeen).arg(expected));
  if (burst_->Matched() < watchedExpected)
    Fail(QStringLiteral("%1 of %2 watched host events came").arg(burst_->Matched()).arg(watchedExpected));
  const std::vector<double>& latencies = burst_->LatenciesMs();
  figures_.eventP50Ms = PercentileOf(latencies, 0.50);
  figures_.eventP99Ms = PercentileOf(latencies, 0.99);
  figures_.eventMaxMs = PercentileOf(latencies, 1.0);
  // If no event was matched, the last time seen is still 0 and the difference would be negative.
  figures_.lastEventAfterLastReportMs = std::max(0.0, burst_->LastSeenMs() - lastSentMs);
  // latencies refers into burst_, so this must stay after its last use.
  burst_.reset();
}

void LoadRun::MeasureRoundTrips() {
  floor::EchoFloorProcess floorProcess(settings_.floorProgram);
  QString error;
  if (!floorProcess.Start(error)) {
    Fail(error);
    return;
  }
  figures_.roundTripClients = settings_.roundTripClients;
  // The round trips run on a thread of their own while this one keeps reading
  // the service's output; the floor and the service take turns, batch for batch.
  const auto measure = [&](quint16 port, std::vector<double>& latencies, double& seconds) {
    // The thread works on references to this method's variables, which stay valid because get()
    // below waits for it to finish.
    auto figures = std::async(std::launch::async, [&] {
      floor::RoundTripLoad load;
      std::string why;
      if (!load.Connect("127.0.0.1", port, settings_.roundTripClients, why)) {
        floor::RoundTripFigures failed;
        failed.error = why;
        return failed;
      }
      return load.Run("41", settings_.roundTripsPerClient);
    });
    // Should the 120 s pass first, get() still blocks until the batch is over.
    RunUntil([&] { return figures.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 120000);
    const floor::RoundTripFigures result = figures.get();
    if (!result.complete) Fail(QStringLiteral("round trips: ") + QString::fromStdString(result.error));
    // The replies of an incomplete batch are counted too, with the failure in the note.
    latencies.insert(latencies.end(), result.latenciesUs.begin(), result.latenciesUs.end());
    seconds += result.seconds;
  };
  std::vector<double> service, floorLatencies;
  double serviceSeconds = 0, floorSeconds = 0;
  for (int batch = 0; batch < 2; ++batch) {
    measure(floorProcess.Port(), floorLatencies, floorSeconds);
    measure(site_.WorkstationPort(0), service, serviceSeconds);
  }
  // The medians are taken over the replies of both batches together, not per batch.
  figures_.roundTripMedianUs = PercentileOf(service, 0.5);
  figures_.floorMedianUs = PercentileOf(floorLatencies, 0.5);
  // Replies over the summed time of the batches: 20,000 replies in two batches of 1 s each make
  // 10,000 per second.
  figures_.roundTripsPerSecond = serviceSeconds > 0 ? double(service.size()) / serviceSeconds : 0;
  figures_.floorPerSecond = floorSeconds > 0 ? double(floorLatencies.size()) / floorSeconds : 0;
}

void LoadRun::StopService() {
  // A service that has already ended, or never started, gets no exit time.
  if (service_.state() == QProcess::NotRunning) {
    figures_.exitCode = service_.exitCode();
    return;
  }
  const double sentMs = NowMs();
  ::kill(pid_t(service_.processId()), SIGTERM);
  // Allows 10 s beyond the site's own close timeout before the service is killed; exitCode then
  // keeps its default of -1.
  if (!RunUntil([&] { return service_.state() == QProcess::NotRunning; },
                (site_.closeTimeoutSeconds + 10) * 1000)) {
    Fail(QStringLiteral("the service did not end after SIGTERM"));
    EndProcess(service_);
    return;
  }
  figures_.exitSeconds = (NowMs() - sentMs) / 1000.0;
  // exitCode() has a meaning only after a normal exit, so a crash is recorded as -1.
  figures_.exitCode = service_.exitStatus() == QProcess::NormalExit ? service_.exitCode() : -1;
  if (figures_.exitCode != 0) Fail(QStringLiteral("the service ended with status %1").arg(figures_.exitCode));
}

void LoadRun::CountLoginsAndRows() {
  Trap(QStringLiteral("vistrand-load, logins"), [&] {
    DatabaseAdministration database(QStringLiteral("sqlite:") + site_.DatabasePath());
    for (const QString& line : database.Listing()) {
      // Depends on the wording of the listing: the prefix marks a login, and the ending ": free"
      // one that is not taken.
      if (!line.startsWith(QStringLiteral("  login "))) continue;
      ++figures_.logins;
      if (line.endsWith(QStringLiteral(": free"))) ++figures_.loginsFree;
    }
  });
  figures_.alarmRows = AlarmRowCount(site_.DatabasePath());
  // With no logins listed both counts are 0 and nothing is noted.
  if (figures_.loginsFree < figures_.logins)
    Fail(QStringLiteral("%1 of %2 logins still taken")
             .arg(figures_.logins - figures_.loginsFree)
             .arg(figures_.logins));
}

}  // namespace vistrand::load
