#pragma once

#include <QString>

namespace vistrand {

// VISTRAND_HOME when that is set; else, for an installed program (one with
// ../share/vistrand beside its bin folder), the packaged service's folder
// /var/lib/vistrand, so that a command of an operator finds the service's
// files and never writes into the read-only bin folder; else the folder of
// the running executable (a program of the build tree).
QString ProgramFolder();

// The program folder of the packaged service (its unit's VISTRAND_HOME).
inline constexpr char kInstalledProgramFolder[] = "/var/lib/vistrand";

// Joins a folder and a name with a single "/".
QString JoinPath(const QString& folder, const QString& name);

}  // namespace vistrand
