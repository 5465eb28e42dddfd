#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace vistrand::test {

// Sends request to 127.0.0.1:port and collects the answer until the server
// closes the connection (or 10 s have passed), running the event loop meanwhile.
QByteArray HttpExchange(quint16 port, const QByteArray& request);

// The answer's body: everything after the blank line that ends its head.
QByteArray HttpBody(const QByteArray& answer);

}  // namespace vistrand::test
