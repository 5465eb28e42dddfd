#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace vistrand::load {

// The figures of one run of vistrand-load at one DVR count.
struct LoadFigures {
  int dvrs = 0;
  double readySeconds = 0;    // service start to the last DVR logged in with polling on
  double rssMegabytes = 0;    // the service's resident set once ready
  double idleCpuPercent = 0;  // of one core, the service's own CPU time over the idle window
  double idleSeconds = 0;
  double loadAverage = 0;  // the machine's one-minute load average after the idle window
  int eventsExpected = 0;  // host events the burst should raise
  int eventsSeen = 0;
  int watchedDvrs =
      0;  // DVRs whose events a workstation timed; the others' were counted in the host event log
  double eventP50Ms = 0;  // report sent to host event written
  double eventP99Ms = 0;
  double eventMaxMs = 0;
  double lastEventAfterLastReportMs = 0;
  double roundTripMedianUs = 0;  // command 41 at the service
  double floorMedianUs = 0;      // the same at the echo floor
  double roundTripsPerSecond = 0;
  double floorPerSecond = 0;
  int roundTripClients = 0;
  double exitSeconds = 0;  // SIGTERM to the end of the process
  int exitCode = -1;
  int loginsFree = 0;
  int logins = 0;
  int alarmRows = 0;  // rows in the host database after the exit
  QString note;       // what went wrong, if anything

  double MedianRatio() const { return floorMedianUs > 0 ? roundTripMedianUs / floorMedianUs : 0; }
  double ThroughputRatio() const { return floorPerSecond > 0 ? roundTripsPerSecond / floorPerSecond : 0; }
};

// The CSV of runs: a header line, then one line per run.
QString FiguresCsv(const std::vector<LoadFigures>& runs);
// The runs of a CSV that FiguresCsv wrote; lines it cannot read are skipped.
std::vector<LoadFigures> FiguresFromCsv(const QString& csv);
// The resident memory each DVR adds, in KB: against the run of the set with
// the fewest DVRs (its floor, the service's own memory), (RSS - RSS of that
// run) / (DVRs - its DVRs); 0 for that run itself or when it has no RSS.
double KilobytesPerDvr(const LoadFigures& run, const std::vector<LoadFigures>& runs);
// A table for the terminal, one column per run.
QString FiguresTable(const std::vector<LoadFigures>& runs);

// The value below which the given fraction of the values lies (nearest rank).
double PercentileOf(std::vector<double> values, double fraction);

}  // namespace vistrand::load
