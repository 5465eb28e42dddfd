#pragma once

#include <QByteArrayView>
#include <QTcpSocket>

namespace vistrand {

// Writes bytes on the socket now. A QTcpSocket accepted by a QTcpServer is
// always buffered: its write() only switches the write notifier on, and the
// bytes leave at a later event-loop pass, after which the notifier is switched
// off again (with the GLib dispatcher each switch also wakes the loop). Here
// the bytes go to the kernel inside this call when nothing of the socket waits
// in Qt's buffer; only what the kernel does not take, and anything queued
// behind earlier output, goes through Qt's buffer as before, in order. A
// failed send leaves the bytes to Qt, which reports the broken connection as
// it always does.
void WriteImmediately(QTcpSocket& socket, QByteArrayView bytes);

}  // namespace vistrand
