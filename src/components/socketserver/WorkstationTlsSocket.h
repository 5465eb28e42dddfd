#pragma once

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include "components/socketserver/WorkstationLink.h"

namespace vistrand {

// A workstation connection inside TLS, through Qt's TLS backend (OpenSSL):
// the handshake starts at once on the accepted descriptor with the server's
// certificate and key; with a CA in the configuration the client must show a
// certificate that CA signed, or the handshake fails and the peer is gone.
// Records are read only once the handshake is done.
class WorkstationTlsSocket : public WorkstationLink {
  Q_OBJECT

 public:
  // Takes the descriptor (an accepted TCP connection) and starts the handshake.
  WorkstationTlsSocket(int descriptor, const QSslConfiguration& configuration, QObject* parent = nullptr);
  // The socket's own destructor says "disconnected", after the timer is gone.
  ~WorkstationTlsSocket() override;

  qsizetype Read(char* into, qsizetype capacity) override;
  void Write(const QByteArray& bytes) override;
  qsizetype BytesToWrite() const override;
  void SetReading(bool on) override;
  const QString& PeerAddress() const override { return peerAddress_; }
  quint16 PeerPort() const override { return peerPort_; }
  void Abort() override;
  void CloseAfterOutput(int lingerMs) override;

  bool HandshakeDone() const override { return encrypted_; }
  QString PeerCertificateName() const override;
  QString HandshakeFailure() const override { return handshakeFailure_; }

 private:
  void SetGone();

  QSslSocket socket_;
  QTimer lingerTimer_;
  QString peerAddress_;
  QString handshakeFailure_;
  quint16 peerPort_ = 0;
  bool encrypted_ = false;  // the handshake finished
  bool reading_ = true;
  bool gone_ = false;
};

}  // namespace vistrand
