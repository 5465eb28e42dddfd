#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include "load/BurstLatencies.h"
#include "load/FloodFigures.h"
#include "load/LoadFigures.h"
#include "load/LoadSite.h"
#include "load/WorkstationEvents.h"

namespace vistrand::load {

// How one run goes.
struct LoadRunSettings {
  int dvrs = 1;
  QString folder;             // made afresh for the run
  int idleSeconds = 60;       // idle CPU window
  int reportsPerDvr = 16;     // the burst: Set and Reset in turn, over channels 1 to 16
  int roundTripClients = 64;  // workstations on DVR 0's port (at most its max_clients, 64)
  int roundTripsPerClient = 200;
  QString serviceProgram;    // vistrand
  QString simulatorProgram;  // vistrand-dvrsim
  QString floorProgram;      // vistrand-echo-floor
};

// One run of vistrand-load at one DVR count: the site, the simulator and the
// service as real processes, and the figures taken from them.
class LoadRun {
 public:
  explicit LoadRun(LoadRunSettings settings);
  ~LoadRun();

  // Runs every step; the figures say what was measured and what went wrong.
  LoadFigures Run();
  // The flood run instead (two DVRs): DVR 0 sends rate reports a second for
  // seconds while DVR 1 reports once a second and workstations send command 41.
  FloodFigures RunFlood(int rate, int seconds, FloodFigures::Kind kind = FloodFigures::Kind::Reports,
                        int fieldBytes = 0);

 private:
  bool MakeSite();
  bool StartSimulator();
  void MeasureFlood(FloodFigures& flood);
  bool StartService();
  bool WaitUntilReady();
  void MeasureIdle();
  void MeasureBurst();
  void MeasureRoundTrips();
  void StopService();
  void CountLoginsAndRows();

  // Runs the event loop until done() holds or timeoutMs passes.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs);
  // One control command to the simulator and its reply line ("" when none came).
  QString Control(const QString& command);
  void OnEvent(const QString& dvrAddress, const QString& eventId, const QString& text);
  double NowMs() const { return double(clock_.nsecsElapsed()) / 1e6; }
  void Fail(const QString& why);

  LoadRunSettings settings_;
  LoadSite site_;
  LoadFigures figures_;
  QElapsedTimer clock_;
  QProcess simulator_;
  QProcess service_;
  QTcpSocket control_;
  QByteArray controlReplies_;
  std::unique_ptr<BurstLatencies> burst_;
  double serviceStartMs_ = 0;
};

}  // namespace vistrand::load
