#pragma once

#include <QStringList>

namespace vistrand::app {

// `vistrand events [--follow] [--since TIME] [--dvr ID]`: the event history
// of this program folder (HostEvents.log and the files it rotated aside),
// oldest first; --follow then shows what is added until interrupted.
int EventsCommand(const QStringList& arguments);

}  // namespace vistrand::app
