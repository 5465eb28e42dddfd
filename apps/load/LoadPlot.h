#pragma once

#include <QString>
#include <vector>

#include "load/LoadFigures.h"

namespace vistrand::load {

// Draws each cost against the number of DVRs (one panel per cost, the DVR
// count on a log scale) and writes it as a PNG; false when it cannot be written.
bool WriteLoadPlot(const std::vector<LoadFigures>& runs, const QString& pngPath, const QString& caption);

}  // namespace vistrand::load
