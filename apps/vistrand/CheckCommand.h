#pragma once

#include <QStringList>

namespace vistrand::app {

// vistrand check --config FILE [--timeout MS]: exit 0 when nothing is wrong, 1 otherwise.
int CheckCommand(const QStringList& arguments);

}  // namespace vistrand::app
