#pragma once

#include <QStringList>

namespace vistrand::app {

// vistrand db SUBCOMMAND CONNECTION [options]: sets up and looks after a host
// database (docs/database.md). Exit 0 on success, 1 when the database refused
// or could not be reached, 2 for a wrong command line.
int DbCommand(const QStringList& arguments);

// The usage line of every "vistrand db" command.
QStringList DbUsageLines();

}  // namespace vistrand::app
