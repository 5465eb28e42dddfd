#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <vector>

#include "components/socketserver/WorkstationLink.h"

namespace vistrand {

// One accepted workstation connection on its own descriptor. QTcpSocket reads
// every arrival into its buffer first (an FIONREAD, a recv and a copy, then a
// second copy out of it): here the caller reads straight from the descriptor
// when the read notifier fires. A Write goes to the kernel inside the call;
// what one pass of the event loop writes at its end (the event records) goes
// in one call before the next pass waits, or with the next Write, whichever
// comes first. The records are held, shared, not copied; what the kernel does
// not take waits here, in order, for the write notifier.
// A peer that closed, or a connection that failed, is reported once by
// peerGone, from the event loop, never from inside a Read or Write call.
class WorkstationSocket : public WorkstationLink {
  Q_OBJECT

 public:
  // Output of one pass past which it goes to the kernel at once, so that a
  // pass that writes much neither holds it long nor builds a long call.
  static constexpr qsizetype kCoalesceBytes = 64 * 1024;

  // Takes the descriptor (an accepted TCP connection): it is made non-blocking,
  // sends without delay, and is closed by this object.
  explicit WorkstationSocket(int descriptor, QObject* parent = nullptr);
  ~WorkstationSocket() override;

  // Reads what the kernel holds, up to capacity bytes, into into; the number
  // read, 0 when nothing waits now or the connection has ended.
  qsizetype Read(char* into, qsizetype capacity) override;
  // Sends bytes now, after the output that still waits; nothing once the connection has ended.
  void Write(const QByteArray& bytes) override;
  // Sends bytes with the rest of this pass's output, in one call when the pass ends.
  void WriteAtEndOfPass(const QByteArray& bytes) override;
  // Output not yet taken by the kernel, this pass's included.
  qsizetype BytesToWrite() const override { return outputBytes_; }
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
  // Takes bytes into the output; false when the connection takes no more.
  bool Queue(const QByteArray& bytes);
  // Hands the kernel what waits, in as few calls as it takes.
  void Flush();
  // What the kernel takes of the waiting output: false when it takes no more now.
  bool SendWaiting();
  // This pass's output, which the kernel never refused, still goes before the descriptor closes.
  void SendUnsentPass();
  void SetGone();
  void EndLinger();
  void CloseDescriptor();

  int descriptor_ = -1;
  QSocketNotifier readNotifier_;
  QSocketNotifier writeNotifier_;
  QTimer lingerTimer_;
  // The output in order, from outputFirst_ on; outputSent_ bytes of the first are taken.
  std::vector<QByteArray> output_;
  std::size_t outputFirst_ = 0;
  qsizetype outputSent_ = 0;
  qsizetype outputBytes_ = 0;
  bool flushPosted_ = false;  // the end of this pass sends the output
  QString peerAddress_;
  quint16 peerPort_ = 0;
  bool gone_ = false;
  bool lingering_ = false;
  bool finishedOutput_ = false;  // the write side is shut after the last byte
  bool peerEnded_ = false;       // the peer ended its side while output still waited
};

}  // namespace vistrand
