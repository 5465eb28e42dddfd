#pragma once

// A process's CPU time and resident set: foundation/watch/ProcessFigures.h.
#include "watch/ProcessFigures.h"

namespace vistrand::load {

// The one-minute load average of the machine.
double LoadAverage();

// The share of one core used: CPU seconds over wall seconds, in percent.
double CorePercent(double cpuSeconds, double wallSeconds);

}  // namespace vistrand::load
