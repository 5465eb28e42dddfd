#pragma once

#include <QStringList>

namespace vistrand::app {

// vistrand db outbox list|retry|drop [SEQUENCE | --all] [--journal FILE]:
// shows the alarm-row outbox journal and handles its dead letters
// (docs/database.md). Exit 0 on success, 1 when the journal cannot be read or
// has no such dead letter, 2 for a wrong command line.
int OutboxCommand(const QStringList& arguments);

}  // namespace vistrand::app
