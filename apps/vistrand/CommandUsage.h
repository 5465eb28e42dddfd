#pragma once

#include <QString>
#include <QStringList>

namespace vistrand::app {

// "usage: FIRST\n       SECOND\n...": the usage lines of a command.
QString UsageText(const QStringList& lines);

}  // namespace vistrand::app
