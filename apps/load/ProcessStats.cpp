/*
 * Reads the machine's load from /proc and turns CPU time into a percentage, giving 0 without
 * elapsed time.
 */
#include "load/ProcessStats.h"

namespace vistrand::load {

double LoadAverage() { return ReadProcFile(QStringLiteral("/proc/loadavg")).section(u' ', 0, 0).toDouble(); }

double CorePercent(double cpuSeconds, double wallSeconds) {
  return wallSeconds > 0 ? 100.0 * cpuSeconds / wallSeconds : 0;
}

}  // namespace vistrand::load
