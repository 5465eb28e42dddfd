#pragma once

#include <QTextStream>
#include <optional>

#include "foundation/ProgramFolderLock.h"

namespace vistrand::host {

// Takes the program folder's lock for `vistrand run` or `vistrand dbus`
// (program names it in the refusal). When another process holds it, says so
// on err and in the main log, naming the holder's PID, and returns nothing:
// the caller starts nothing and exits 1.
std::optional<ProgramFolderLock> OwnProgramFolder(const char* program, QTextStream& err);

}  // namespace vistrand::host
