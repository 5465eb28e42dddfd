/*
 * Tries a direct send first and hands the remainder to Qt's buffer.
 */
#include "components/socketserver/ImmediateWrite.h"

#include <sys/socket.h>

namespace vistrand {

void WriteImmediately(QTcpSocket& socket, QByteArrayView bytes) {
  qsizetype sent = 0;
  if (socket.bytesToWrite() == 0 && socket.state() == QAbstractSocket::ConnectedState &&
      socket.socketDescriptor() >= 0) {
    // The flags keep the call from blocking and from raising SIGPIPE. If 600 of 1000 bytes are
    // taken, the last 400 are queued below.
    const ssize_t count = ::send(int(socket.socketDescriptor()), bytes.data(), std::size_t(bytes.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) sent = count;
  }
  if (sent < bytes.size()) socket.write(bytes.data() + sent, bytes.size() - sent);
}

}  // namespace vistrand
