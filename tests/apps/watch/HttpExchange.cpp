/*
 * Lets a test speak raw HTTP or HTTPS to a loopback server with one call. Both exchanges connect,
 * give up with an empty answer when no usable connection comes about, and then share one helper
 * that writes the request and reads until the peer closes.
 */
#include "watch/HttpExchange.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include "client/EventWait.h"

namespace vistrand::test {
namespace {

// Sends request on the connected socket and collects the answer until the server closes.
QByteArray SendAndCollect(QTcpSocket& socket, const QByteArray& request) {
  socket.write(request);
  QByteArray answer;
  ws::WaitUntil(
      [&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
      },
      10000);
  // A wait that runs out is not reported: the caller gets whatever part of the answer has arrived.
  return answer + socket.readAll();
}

}  // namespace

QByteArray HttpExchange(quint16 port, const QByteArray& request, const QHostAddress& from) {
  QTcpSocket socket;
  // The bind must come before connectToHost: it fixes the source address the server sees.
  if (!from.isNull()) socket.bind(from);
  socket.connectToHost(QHostAddress::LocalHost, port);
  ws::WaitUntil(
      [&] {
        return socket.state() == QAbstractSocket::ConnectedState ||
               socket.state() == QAbstractSocket::UnconnectedState;
      },
      10000);
  if (socket.state() != QAbstractSocket::ConnectedState) return {};  // refused: nothing listens
  return SendAndCollect(socket, request);
}

QByteArray HttpsExchange(quint16 port, const QByteArray& request, const QString& caFile) {
  QSslSocket socket;
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setCaCertificates(QSslCertificate::fromPath(caFile));
  socket.setSslConfiguration(configuration);
  socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
  // A failed handshake also ends the wait, through UnconnectedState, so encryption is checked once
  // more.
  if (!ws::WaitUntil(
          [&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; },
          10000) ||
      !socket.isEncrypted())
    return {};
  return SendAndCollect(socket, request);
}

QByteArray HttpBody(const QByteArray& answer) {
  const qsizetype end = answer.indexOf("\r\n\r\n");
  // For "A\r\n\r\nB", end is 1 and the body starts at 5.
  return end < 0 ? QByteArray() : answer.mid(end + 4);
}

}  // namespace vistrand::test
