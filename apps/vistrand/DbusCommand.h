#pragma once

#include <QStringList>

namespace vistrand::app {

// vistrand dbus [--session | --system] [--config FILE]
int DbusCommand(const QStringList& arguments);

}  // namespace vistrand::app
