#pragma once

#include <QStringList>
#include <QTextStream>

namespace vistrand::host {

// A wrong command line of vistrand db outbox.
struct OutboxUsageError {};

enum class OutboxActionPlace {
  OnTheFile,     // the tool on the journal file, no service running (or --journal FILE)
  InTheService,  // the service, asked over its outbox socket, on its own journal
};

// vistrand db outbox list|retry|drop|backup with its arguments (after
// "outbox"), its report written to out. Raises OutboxUsageError for a wrong
// command line and a Failure when the journal refuses; 0 otherwise.
int RunOutboxAction(const QStringList& arguments, QTextStream& out, OutboxActionPlace place);

}  // namespace vistrand::host
