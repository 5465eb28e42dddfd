#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include "components/socketserver/WorkstationLink.h"

namespace vistrand {

// One accepted workstation connection on its own descriptor. QTcpSocket reads
// every arrival into its buffer first (an FIONREAD, a recv and a copy, then a
// second copy out of it): here the caller reads straight from the descriptor
// when the read notifier fires. Writes go to the kernel inside the call; only
// what the kernel does not take waits here, in order, for the write notifier.
// A peer that closed, or a connection that failed, is reported once by
// peerGone, from the event loop, never from inside a Read or Write call.
class WorkstationSocket : public WorkstationLink {
  Q_OBJECT

 public:
  // Takes the descriptor (an accepted TCP connection): it is made non-blocking,
  // sends without delay, and is closed by this object.
  explicit WorkstationSocket(int descriptor, QObject* parent = nullptr);
  ~WorkstationSocket() override;

  // Reads what the kernel holds, up to capacity bytes, into into; the number
  // read, 0 when nothing waits now or the connection has ended.
  qsizetype Read(char* into, qsizetype capacity) override;
  // Sends bytes now, or after the output that still waits; nothing once the connection has ended.
  void Write(QByteArrayView bytes) override;
  // Output not yet taken by the kernel.
  qsizetype BytesToWrite() const override { return output_.size() - outputSent_; }
  bool IsOpen() const { return descriptor_ >= 0 && !gone_; }
  // Off: readyRead waits until it is switched on again (the bytes wait in the kernel).
  void SetReading(bool on) override;

  // Address and port of the peer, read when the connection was accepted.
  const QString& PeerAddress() const override { return peerAddress_; }
  quint16 PeerPort() const override { return peerPort_; }

  // Closes the connection now; unsent output is dropped. The object deletes itself later.
  void Abort() override;
  // Stops reading, lets the waiting output go, then ends the connection (the
  // peer sees the end after the last byte) and deletes itself; after lingerMs
  // at most. Held by the application object meanwhile, when there is one.
  void CloseAfterOutput(int lingerMs) override;

 private:
  void OnReadable();
  void OnWritable();
  void Flush();
  void SetGone();
  void EndLinger();
  void CloseDescriptor();

  int descriptor_ = -1;
  QSocketNotifier readNotifier_;
  QSocketNotifier writeNotifier_;
  QTimer lingerTimer_;
  QByteArray output_;
  qsizetype outputSent_ = 0;
  QString peerAddress_;
  quint16 peerPort_ = 0;
  bool gone_ = false;
  bool lingering_ = false;
  bool finishedOutput_ = false;  // the write side is shut after the last byte
  bool peerEnded_ = false;       // the peer ended its side while output still waited
};

}  // namespace vistrand
