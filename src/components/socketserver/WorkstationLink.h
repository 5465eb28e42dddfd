#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace vistrand {

// One accepted workstation connection as the socket component uses it, plain
// (WorkstationSocket) or inside TLS (WorkstationTlsSocket): the records travel
// the same either way. A peer that closed, or a connection that failed, is
// reported once by peerGone, from the event loop, never from inside a call.
class WorkstationLink : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Reads what waits, up to capacity bytes, into into; the number read, 0 when
  // nothing waits now or the connection has ended.
  virtual qsizetype Read(char* into, qsizetype capacity) = 0;
  // Sends bytes now, after the output that still waits; nothing once the
  // connection has ended. The bytes are shared, not copied, until sent.
  virtual void Write(const QByteArray& bytes) = 0;
  // The same, but with what else this pass of the event loop writes, together
  // when the pass ends (or with a Write before then).
  virtual void WriteAtEndOfPass(const QByteArray& bytes) { Write(bytes); }
  // Output not yet taken by the kernel.
  virtual qsizetype BytesToWrite() const = 0;
  // Off: readyRead waits until it is switched on again.
  virtual void SetReading(bool on) = 0;
  // Address and port of the peer, read when the connection was accepted.
  virtual const QString& PeerAddress() const = 0;
  virtual quint16 PeerPort() const = 0;
  // Closes the connection now; unsent output is dropped. The object deletes itself later.
  virtual void Abort() = 0;
  // Stops reading, lets the waiting output go, then ends the connection and
  // deletes itself; after lingerMs at most.
  virtual void CloseAfterOutput(int lingerMs) = 0;
  // False while a TLS handshake is still to finish; a plain link has none.
  virtual bool HandshakeDone() const { return true; }
  // The common name of the client certificate the peer showed and the CA verified; empty without one.
  virtual QString PeerCertificateName() const { return {}; }
  // Why the TLS handshake failed, for the log; empty on a plain link or a handshake that did not fail.
  virtual QString HandshakeFailure() const { return {}; }

 signals:
  void readyRead();
  // The TLS handshake finished; a plain link never says it.
  void handshakeDone();
  void peerGone();
};

}  // namespace vistrand
