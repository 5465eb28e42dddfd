#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QtGlobal>

namespace vistrand::test {

// Sends request to 127.0.0.1:port (from the loopback address from, when one
// is given) and collects the answer until the server closes the connection
// (or 10 s have passed), running the event loop meanwhile.
QByteArray HttpExchange(quint16 port, const QByteArray& request, const QHostAddress& from = {});
// The same over TLS, the server verified against the CA certificate caFile.
QByteArray HttpsExchange(quint16 port, const QByteArray& request, const QString& caFile);

// The answer's body: everything after the blank line that ends its head.
QByteArray HttpBody(const QByteArray& answer);

}  // namespace vistrand::test
