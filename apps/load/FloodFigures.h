#pragma once

#include <QString>

namespace vistrand::load {

// What a flood run measured: one DVR reporting floodRate times a second for
// floodSeconds beside a quiet DVR reporting once a second (docs/performance.md).
struct FloodFigures {
  int floodRate = 0;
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
  qint64 alarmRows = 0;
  double loadAverage = 0;
  QString note;  // what went wrong, empty when nothing did
};

// The figures as lines of text, each with its target.
QString FloodFiguresText(const FloodFigures& figures);

}  // namespace vistrand::load
