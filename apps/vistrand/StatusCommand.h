#pragma once

#include <QStringList>

namespace vistrand::app {

// `vistrand status [--json]`: asks the running service of this program folder
// how every DVR stands. Exit status 0 when every DVR is logged in, 1 when any
// is not, 2 when the service cannot be reached.
int StatusCommand(const QStringList& arguments);

}  // namespace vistrand::app
