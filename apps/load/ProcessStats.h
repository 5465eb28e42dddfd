#pragma once

#include <QString>
#include <optional>

namespace vistrand::load {

// The user and system time of a process from /proc/PID/stat, or nothing when it has gone.
std::optional<double> ProcessCpuSeconds(qint64 pid);
// Reads the CPU seconds from the text of a /proc/PID/stat file (clock ticks per second given).
std::optional<double> CpuSecondsFromStat(const QString& statText, long ticksPerSecond);
// The resident set of a process from /proc/PID/status (VmRSS), in bytes.
std::optional<qint64> ProcessRssBytes(qint64 pid);
std::optional<qint64> RssBytesFromStatus(const QString& statusText);
// The one-minute load average of the machine.
double LoadAverage();

// The share of one core used: CPU seconds over wall seconds, in percent.
double CorePercent(double cpuSeconds, double wallSeconds);

}  // namespace vistrand::load
