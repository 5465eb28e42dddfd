/*
 * Alternates bursts of event processing with short naps in a nested event loop; a zero or negative
 * ms still gets one burst.
 */
#include "eventloop/Delay.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"

namespace vistrand {

void Delay2(std::int32_t ms) {
  Trap(QStringLiteral("modAllConst, Delay2"), [&] {
    const qint64 started = MonotonicMilliseconds();
    while (true) {
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      const qint64 remaining = ms - (MonotonicMilliseconds() - started);
      if (remaining <= 0) break;
      // Without an application object there is no nap: the loop spins on the clock.
      if (!QCoreApplication::instance()) continue;
      // Sleep in the event loop, not in the thread: events keep arriving.
      QEventLoop loop;
      // 50 ms left naps 20, 7 ms left naps 7.
      QTimer::singleShot(static_cast<int>(std::min<qint64>(remaining, 20)), &loop, &QEventLoop::quit);
      loop.exec();
    }
  });
}

}  // namespace vistrand
