#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vistrand::host {

// Turns SIGTERM and SIGINT into a Qt signal on the event loop. The handler
// only writes the signal's number into a pipe; all work happens when the
// loop reads it. One instance per process at a time; it puts the default
// handlers back when it goes.
class ShutdownSignals : public QObject {
  Q_OBJECT
 public:
  explicit ShutdownSignals(QObject* parent = nullptr);
  ~ShutdownSignals() override;

  bool installed() const { return notifier_ != nullptr; }

 signals:
  void received(int signalNumber);

 private:
  void readPipe();

  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vistrand::host
