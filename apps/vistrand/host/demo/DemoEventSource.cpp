/*
 * Steps through a fixed cycle of four event reports, feeds one per timer tick to the simulator and
 * emits reported() with the same event in words. step_ picks the entry and channel_ the camera;
 * both outlast a stop(), so a later start() goes on where the cycle left off.
 */
#include "host/demo/DemoEventSource.h"

#include "dvrsim/DvrSimulator.h"

namespace vistrand::host {
namespace {

struct Report {
  const char* type;
  const char* status;
  const char* text;
};
constexpr Report kCycle[] = {{"Alarm", "Set", "alarm input %1 set"},
                             {"Alarm", "Reset", "alarm input %1 reset"},
                             {"VideoLoss", "Detected", "video loss on camera %1"},
                             {"VideoLoss", "Restored", "video restored on camera %1"}};

}  // namespace

DemoEventSource::DemoEventSource(DvrSimulator& simulator, QObject* parent)
    : QObject(parent), simulator_(simulator) {
  connect(&timer_, &QTimer::timeout, this, &DemoEventSource::tick);
}

void DemoEventSource::start(int intervalMs) { timer_.start(intervalMs); }

void DemoEventSource::tick() {
  const Report& report = kCycle[step_];
  const int told =
      simulator_.reportEvent(QString::fromLatin1(report.type), channel_, QString::fromLatin1(report.status));
  emit reported(QString::fromLatin1(report.text).arg(channel_) +
                (told == 0 ? QStringLiteral(" (no connection polls events yet)") : QString()));
  // From step 0 on camera 1, step 1 stays on camera 1, step 2 moves to camera 2 and the wrap to
  // step 0 moves to camera 3; after camera 16 comes 1 again.
  step_ = (step_ + 1) % std::size(kCycle);
  // A set/reset pair stays on its camera; the next pair moves on.
  if (step_ % 2 == 0) channel_ = channel_ % 16 + 1;
}

}  // namespace vistrand::host
