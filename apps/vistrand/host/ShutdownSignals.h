#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vistrand::host {

// Turns SIGTERM and SIGINT (the way out) and SIGHUP (a reload: without a
// handler it would end the process) into a Qt signal on the event loop. The handler
// only writes the signal's number into a pipe; all work happens when the
// loop reads it. One instance per process at a time; it puts the default
// handlers back when it goes.
//
// Once the closing has begun, a backstop bounds it even if the event loop is
// stuck: the process ends with status 1 when the backstop runs out, or one
// second after a further SIGTERM or SIGINT (a SIGHUP does not shorten it).
class ShutdownSignals : public QObject {
  Q_OBJECT
 public:
  explicit ShutdownSignals(QObject* parent = nullptr);
  ~ShutdownSignals() override;

  bool installed() const { return notifier_ != nullptr; }

  // Ends the process with status 1 after `seconds`, unless it ended by
  // itself before; from now on a signal brings the end to within a second.
  void armBackstop(int seconds);

 signals:
  void received(int signalNumber);

 private:
  void readPipe();

  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vistrand::host
