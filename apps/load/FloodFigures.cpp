/*
 * Adds up the sizes of log files and lays out the figures of a flood run as a text report, whose
 * opening lines depend on the kind of flood while the rest is the same for both.
 */
#include "load/FloodFigures.h"

#include <QDir>
#include <QFileInfo>

namespace vistrand::load {

qint64 LogBytes(const QString& folder) {
  qint64 bytes = 0;
  // The pattern also takes names that go on after .log, such as a.log.1. Subfolders are not
  // entered, and a folder that does not exist gives 0.
  for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.log*")}, QDir::Files))
    bytes += file.size();
  return bytes;
}

QString FloodFiguresText(const FloodFigures& f) {
  // Negative when the logs shrank during the run; 1,572,864 bytes more print as 1.5.
  const double growthMb = double(f.logBytesAfter - f.logBytesBefore) / (1024.0 * 1024.0);
  QString text;
  if (f.kind == FloodFigures::Kind::Unending) {
    text += QStringLiteral(
                "flood: a line that never ends (an element that never closes) after every log-in, "
                "for %1 s, beside a DVR reporting once a second\n")
                .arg(f.floodSeconds);
  } else {
    // Each arg call fills the lowest-numbered marker left, so the calls must keep the order of the
    // markers.
    text += QStringLiteral("flood: %1 reports/s for %2 s beside a DVR reporting once a second%3\n")
                .arg(f.floodRate)
                .arg(f.floodSeconds)
                .arg(f.fieldBytes > 0 ? QStringLiteral(", each with a field of %1 bytes").arg(f.fieldBytes)
                                      : QString());
  }
  text += QStringLiteral("log growth: %1 MB (target <= 50 MB)\n").arg(growthMb, 0, 'f', 1);
  text += QStringLiteral("quiet DVR's events: %1 of %2, p50 %3 ms, p99 %4 ms (target p99 <= 300 ms)\n")
              .arg(f.quietSeen)
              .arg(f.quietExpected)
              .arg(f.quietP50Ms, 0, 'f', 1)
              .arg(f.quietP99Ms, 0, 'f', 1);
  text += QStringLiteral(
              "command 41: p50 %1 ms, p99 %2 ms (target p99 <= 100 ms); echo floor p50 %3 ms, p99 %4 ms\n")
              .arg(f.command41P50Ms, 0, 'f', 2)
              .arg(f.command41P99Ms, 0, 'f', 2)
              .arg(f.floorP50Ms, 0, 'f', 2)
              .arg(f.floorP99Ms, 0, 'f', 2);
  // The limit comes from this run's own start: 80 MB there gives 120.0 MB.
  text += QStringLiteral("RSS: %1 MB at the start, %2 MB at most, %3 MB 30 s after (target <= 1.5x: %4 MB)\n")
              .arg(f.rssStartMegabytes, 0, 'f', 1)
              .arg(f.rssPeakMegabytes, 0, 'f', 1)
              .arg(f.rssAfterMegabytes, 0, 'f', 1)
              .arg(1.5 * f.rssStartMegabytes, 0, 'f', 1);
  text +=
      QStringLiteral("service CPU: %1 % of a core during the flood, %2 % before it (the same round trips)\n")
          .arg(f.floodCorePercent, 0, 'f', 1)
          .arg(f.floorCorePercent, 0, 'f', 1);
  text += QStringLiteral("alarm rows: %1; load average %2\n").arg(f.alarmRows).arg(f.loadAverage, 0, 'f', 2);
  // Joined on without arg, so that a percent sign in the note stays as it is.
  if (!f.note.isEmpty()) text += QStringLiteral("note: ") + f.note + u'\n';
  return text;
}

}  // namespace vistrand::load
