#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>

#include "foundation/RepeatLimiter.h"

namespace vistrand {

// A listening socket (TCP or a local socket file) that hands every accepted
// connection on as its descriptor, non-blocking and close-on-exec, for the
// owner to wrap. Every listener of the process accepts through it, for one
// reason: when the process or the system is out of descriptors (EMFILE,
// ENFILE, ENOBUFS, ENOMEM), accept fails and the connection stays in the
// backlog, so a level-triggered listener would wake the loop again at once
// and spin on it; Qt's own servers instead stop for good (QTcpServer pauses,
// QLocalServer closes). Here the listener pauses: one line in the main log,
// the notifier off, a retry after kRetryMs, and accepts again by itself once
// descriptors are free (one more line). It never stops listening on an
// accept error.
class ListeningSocket : public QObject {
  Q_OBJECT

 public:
  static constexpr int kRetryMs = 250;
  // Connections taken from the backlog in one wake-up, so that one busy port
  // cannot hold the loop.
  static constexpr int kAcceptsPerWake = 64;

  // name says which listener it is in log lines ("workstation port", "metrics endpoint").
  explicit ListeningSocket(QString name, QObject* parent = nullptr);
  ~ListeningSocket() override;

  // Listens on a literal IPv4 or IPv6 address (port 0: one the system picks);
  // false with ErrorString() when it cannot. Listening again closes the old socket first.
  bool ListenTcp(const QString& address, quint16 port);
  // Listens on a local socket file, which is made with mode (before anyone can
  // connect) and removed by Close(). An existing file at path is replaced.
  bool ListenLocal(const QString& path, int mode);
  void Close();

  bool IsListening() const { return descriptor_ >= 0; }
  // The address and port it listens on (TCP), the path (local).
  const QString& Address() const { return address_; }
  quint16 Port() const { return port_; }
  const QString& ErrorString() const { return errorString_; }
  // Paused by a shortage of descriptors, waiting for its retry.
  bool IsPaused() const { return paused_; }

  // The owner's own stop (a connection limit of its own): the connections wait in the backlog.
  void SetAccepting(bool on);

  // Takes what waits in the backlog; the read notifier and the retry timer call it.
  void AcceptPending();

 signals:
  // A connection, as its descriptor: the receiver owns it from now on and must close it.
  void accepted(int descriptor);

 private:
  bool Fail(const QString& what);
  void Pause(int error);
  void Resume();
  void Listening(int descriptor);

  QString name_;
  int descriptor_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer retry_;
  RepeatLimiter pauseLines_;
  QString address_;
  QString localPath_;
  QString errorString_;
  quint16 port_ = 0;
  bool accepting_ = true;
  bool paused_ = false;
  bool pauseLogged_ = false;
  qint64 pausedSinceMs_ = 0;
  qint64 retries_ = 0;
};

}  // namespace vistrand
