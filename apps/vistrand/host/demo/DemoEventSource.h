#pragma once

#include <QObject>
#include <QTimer>

namespace vistrand {
class DvrSimulator;
}

namespace vistrand::host {

// Makes the demo's simulated DVR report something now and then: an alarm
// input set and, a tick later, reset; then a video loss detected and
// restored; each time on the next camera.
class DemoEventSource : public QObject {
  Q_OBJECT
 public:
  explicit DemoEventSource(DvrSimulator& simulator, QObject* parent = nullptr);

  void start(int intervalMs);
  void stop() { timer_.stop(); }
  // The timer's handler: the next report.
  void tick();

 signals:
  void reported(const QString& what);

 private:
  DvrSimulator& simulator_;
  QTimer timer_;
  int step_ = 0;
  int channel_ = 1;
};

}  // namespace vistrand::host
