#pragma once

#include <QString>
#include <optional>

namespace vistrand {

// What a process uses, read from /proc: the figures of the process_* metrics.
struct ProcessFigures {
  double residentBytes = 0;
  double virtualBytes = 0;
  double cpuSeconds = 0;  // user and system time
  double openDescriptors = 0;
  double maxDescriptors = 0;    // the soft limit of open descriptors
  double startTimeSeconds = 0;  // since the Unix epoch
};

// This process's figures; one that cannot be read stays 0.
ProcessFigures OwnProcessFigures();

// A file of /proc read whole (they report no size); empty when it cannot be read.
QString ReadProcFile(const QString& path);

// The user and system time of a process from /proc/PID/stat, or nothing when it has gone.
std::optional<double> ProcessCpuSeconds(qint64 pid);
// Reads the CPU seconds from the text of a /proc/PID/stat file (clock ticks per second given).
std::optional<double> CpuSecondsFromStat(const QString& statText, long ticksPerSecond);
// The resident set of a process from /proc/PID/status (VmRSS), in bytes.
std::optional<qint64> ProcessRssBytes(qint64 pid);
std::optional<qint64> RssBytesFromStatus(const QString& statusText);

}  // namespace vistrand
