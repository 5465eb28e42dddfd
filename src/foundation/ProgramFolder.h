#pragma once

#include <QString>

namespace vistrand {

// The folder of the running executable, or VISTRAND_HOME when that is set
// (an installed program's folder is read-only, so sites point it elsewhere).
QString ProgramFolder();

// Joins a folder and a name with a single "/".
QString JoinPath(const QString& folder, const QString& name);

}  // namespace vistrand
