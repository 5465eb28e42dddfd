#pragma once

#include <QString>

namespace vistrand {

// The configuration file "Unitdesk.config": LogLevel and Location lines.

// Resets LogLevelMask and applies the file at path; the file name must match
// exactly, case included, or the defaults stay.
void LoadConfigFile(const QString& path);

// Applies one line; true when reading of the file is to stop (ALL, NONE).
bool ProcessEachLine(const QString& line);

}  // namespace vistrand
