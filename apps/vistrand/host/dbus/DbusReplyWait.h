#pragma once

#include <QDBusMessage>
#include <QDBusPendingCall>

namespace vistrand::host {

// Waits for the reply of a call on a host's object while the event loop keeps
// running, as a call to an out-of-process object pumps messages: timers,
// DVR traffic and incoming calls run inside the wait. Raises a Failure with
// the D-Bus error's name and text when the call fails or gets no answer
// within timeoutMs.
QDBusMessage AwaitReply(const QDBusPendingCall& call, int timeoutMs);

}  // namespace vistrand::host
