#pragma once

#include <QString>
#include <vector>

#include "load/LoadFigures.h"

namespace vistrand::load {

// Draws each cost against the number of DVRs (one panel per cost, the DVR
// count on a log scale; with logValues the cost too, so that a cost that
// grows in step with the DVRs is a straight line and a cost per DVR a flat
// one) and writes it as a PNG; false when it cannot be written.
bool WriteLoadPlot(const std::vector<LoadFigures>& runs, const QString& pngPath, const QString& caption,
                   bool logValues = false);

}  // namespace vistrand::load
