#pragma once

#include <QTextStream>

namespace vistrand::host {

// Looks at the program folder's alarm-row journal before `vistrand run` or
// `vistrand dbus` uses it (program names it in the lines). A corrupt journal
// is set aside and a fresh one made, said on err and in the main log; one
// that cannot be used is said the same way and false returned: the caller
// starts nothing and exits 1.
bool JournalReadyForStart(const char* program, QTextStream& err);

}  // namespace vistrand::host
