#pragma once

#include <QString>

namespace vistrand::load {

// What a flood run measured: one DVR reporting floodRate times a second for
// floodSeconds beside a quiet DVR reporting once a second (docs/performance.md).
struct FloodFigures {
  // Reports: floodRate alarm reports a second. Unending: after every log-in a report
  // whose element never closes on a line that never ends, as fast as the service reads.
  enum class Kind { Reports, Unending };
  Kind kind = Kind::Reports;
  int floodRate = 0;
  int fieldBytes = 0;  // Reports: the digits each report's TIMESTAMP carries beyond its own
  int floodSeconds = 0;
  qint64 logBytesBefore = 0;
  qint64 logBytesAfter = 0;  // every file of the program folder's logs, rotated ones included
  int quietExpected = 0;
  int quietSeen = 0;
  double quietP50Ms = 0;
  double quietP99Ms = 0;
  double command41P50Ms = 0;
  double command41P99Ms = 0;
  double floorP50Ms = 0;  // the echo floor's round trip, measured in the same run
  double floorP99Ms = 0;
  double rssStartMegabytes = 0;
  double rssPeakMegabytes = 0;
  double rssAfterMegabytes = 0;  // 30 s after the flood
  double floodCorePercent = 0;   // the service's CPU while the flood lasted, in percent of one core
  double floorCorePercent = 0;   // the same for 5 s before it: the round trips and the quiet DVR alone
  qint64 alarmRows = 0;
  double loadAverage = 0;
  QString note;  // what went wrong, empty when nothing did
};

// The bytes of every log of a program folder, rotated ones included.
qint64 LogBytes(const QString& folder);

// The figures as lines of text, each with its target.
QString FloodFiguresText(const FloodFigures& figures);

}  // namespace vistrand::load
