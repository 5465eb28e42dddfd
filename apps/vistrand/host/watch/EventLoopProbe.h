#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

namespace vistrand::host {

// A 100 ms timer on the event loop that measures how late it fires (the
// event-loop lag histogram of the site watch). Each tick also proves that the
// loop runs: the systemd watchdog is fed from ticked().
class EventLoopProbe : public QObject {
  Q_OBJECT
 public:
  static constexpr int kIntervalMs = 100;

  explicit EventLoopProbe(QObject* parent = nullptr);
  void start();
  void stop() { timer_.stop(); }

  // The timer's handler: records the lag since the tick was due.
  void onTick();

 signals:
  void ticked();

 private:
  QTimer timer_;
  std::int64_t dueMs_ = 0;
};

}  // namespace vistrand::host
