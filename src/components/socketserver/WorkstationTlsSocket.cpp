#include "components/socketserver/WorkstationTlsSocket.h"

#include <QCoreApplication>

namespace vistrand {

WorkstationTlsSocket::WorkstationTlsSocket(int descriptor, const QSslConfiguration& configuration,
                                           QObject* parent)
    : WorkstationLink(parent), socket_(this) {
  socket_.setSslConfiguration(configuration);
  socket_.setSocketDescriptor(descriptor);
  // Replies and events are small writes: none may wait for the acknowledgement of the one before.
  socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  peerAddress_ = socket_.peerAddress().toString();
  peerPort_ = socket_.peerPort();
  connect(&socket_, &QIODevice::readyRead, this, [this] {
    if (reading_ && !gone_) emit readyRead();
  });
  connect(&socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
    if (!errors.isEmpty()) handshakeFailure_ = errors.first().errorString();
  });
  // The socket forgets it was encrypted once it is disconnected: a peer that
  // leaves after a whole session must not read as a failed handshake.
  connect(&socket_, &QSslSocket::encrypted, this, [this] {
    encrypted_ = true;
    emit handshakeDone();
  });
  // Whatever ends the connection before the handshake is done is the handshake's failure.
  connect(&socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    if (!encrypted_ && handshakeFailure_.isEmpty()) handshakeFailure_ = socket_.errorString();
    SetGone();
  });
  connect(&socket_, &QAbstractSocket::disconnected, this, [this] {
    if (!encrypted_ && handshakeFailure_.isEmpty())
      handshakeFailure_ = QStringLiteral("the peer closed during the handshake");
    SetGone();
  });
  lingerTimer_.setSingleShot(true);
  connect(&lingerTimer_, &QTimer::timeout, this, &WorkstationTlsSocket::Abort);
  socket_.startServerEncryption();
}

WorkstationTlsSocket::~WorkstationTlsSocket() { socket_.disconnect(this); }

QString WorkstationTlsSocket::PeerCertificateName() const {
  // Without a CA the peer is not asked for a certificate, and one it shows anyway proves nothing.
  if (!encrypted_ || socket_.peerVerifyMode() != QSslSocket::VerifyPeer) return {};
  return socket_.peerCertificate().subjectInfo(QSslCertificate::CommonName).value(0);
}

qsizetype WorkstationTlsSocket::Read(char* into, qsizetype capacity) {
  if (gone_ || !socket_.isEncrypted()) return 0;
  const qint64 count = socket_.read(into, capacity);
  return count > 0 ? count : 0;
}

void WorkstationTlsSocket::Write(const QByteArray& bytes) {
  if (gone_ || bytes.isEmpty()) return;
  // Before the handshake ends QSslSocket keeps the bytes and sends them encrypted after it.
  socket_.write(bytes);
}

qsizetype WorkstationTlsSocket::BytesToWrite() const {
  return socket_.bytesToWrite() + socket_.encryptedBytesToWrite();
}

void WorkstationTlsSocket::SetReading(bool on) {
  reading_ = on;
  // What came while reading was off is in the socket's buffer: no new arrival would tell of it.
  if (on && socket_.bytesAvailable() > 0)
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (reading_ && !gone_) emit readyRead();
        },
        Qt::QueuedConnection);
}

void WorkstationTlsSocket::SetGone() {
  if (gone_) return;
  gone_ = true;
  if (lingerTimer_.isActive()) {
    Abort();
    return;
  }
  QMetaObject::invokeMethod(
      this, [this] { emit peerGone(); }, Qt::QueuedConnection);
}

void WorkstationTlsSocket::Abort() {
  lingerTimer_.stop();
  socket_.disconnect(this);
  socket_.abort();
  deleteLater();
}

void WorkstationTlsSocket::CloseAfterOutput(int lingerMs) {
  if (!QCoreApplication::instance() || gone_) {
    Abort();
    return;
  }
  reading_ = false;
  setParent(QCoreApplication::instance());
  lingerTimer_.start(lingerMs);
  socket_.disconnectFromHost();  // sends what waits, then closes; disconnected ends it
}

}  // namespace vistrand
