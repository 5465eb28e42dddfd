#pragma once

#include <QStringList>

namespace vistrand::app {

// vistrand run --config FILE | --demo [--port N] [--for SECONDS] [--events-stdout]
int RunCommand(const QStringList& arguments);

}  // namespace vistrand::app
