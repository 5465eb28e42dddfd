/*
 * Serves simulator commands over loopback TCP, with a script object for each accepted connection.
 * Complete lines go from the socket to the script, and its replies return on the same socket. The
 * connection count rises in serve and falls when a served socket disconnects.
 */
#include "dvrsim/DvrSimulatorControlPort.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "dvrsim/DvrSimulatorScript.h"

namespace vistrand {

DvrSimulatorControlPort::DvrSimulatorControlPort(DvrSimulatorGroup& group, QObject* parent)
    : QObject(parent), group_(group), server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, &DvrSimulatorControlPort::onNewConnection);
}

bool DvrSimulatorControlPort::listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

quint16 DvrSimulatorControlPort::port() const { return server_->serverPort(); }

void DvrSimulatorControlPort::onNewConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (connections_ >= kMaximumConnections) {
      socket->write("ERROR too many control connections\n");
      socket->disconnectFromHost();
      // A refused socket never reaches serve, so its disconnect must not lower connections_; it
      // only deletes the socket.
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      continue;
    }
    serve(socket);
  }
}

void DvrSimulatorControlPort::serve(QTcpSocket* socket) {
  ++connections_;
  auto* script = new DvrSimulatorScript(group_, socket);
  connect(script, &DvrSimulatorScript::replied, socket,
          [socket](const QString&, const QString& reply) { socket->write(reply.toUtf8() + '\n'); });
  connect(socket, &QTcpSocket::readyRead, socket, [socket, script] {
    while (socket->canReadLine()) {
      // The two bytes above the limit leave room for CR LF, so a command of exactly
      // kMaximumLineBytes still arrives with its line feed.
      const QByteArray line = socket->readLine(kMaximumLineBytes + 2);
      if (!line.endsWith('\n')) break;  // longer than a command can be
      if (!script->append({QString::fromUtf8(line).trimmed()})) {
        socket->write("ERROR too many commands waiting\n");
      }
    }
    if (socket->bytesAvailable() > kMaximumLineBytes) {
      socket->write("ERROR line too long\n");
      socket->abort();
    }
  });
  connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
    --connections_;
    socket->deleteLater();
  });
}

}  // namespace vistrand
