#include "server/TimerCloseForm.h"

#include <algorithm>

#include "dvr/DisplayWindows.h"
#include "foundation/FailureTrap.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"

namespace vistrand {

std::int32_t SetCloseFormTimer(int ms, std::int32_t armedBy) {
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(ms);
  timer->start();
  const std::int32_t id = timer->timerId();
  QObject::connect(timer.get(), &QTimer::timeout, [id] { TimerCloseForm(id); });
  ServerProcess().closeFormTimers[id] = {std::move(timer), armedBy};
  return id;
}

void KillCloseFormTimer(std::int32_t idEvent) {
  auto& timers = ServerProcess().closeFormTimers;
  const auto it = timers.find(idEvent);
  if (it == timers.end()) return;
  // Killed from inside its own timeout: the timer goes once that has returned.
  it->second.timer->stop();
  it->second.timer.release()->deleteLater();
  timers.erase(it);
}

bool CloseFormTimerArmed(std::int32_t idEvent) { return ServerProcess().closeFormTimers.contains(idEvent); }

void TimerCloseForm(std::int32_t idEvent) {
  Trap(QStringLiteral("Tarsen, modTarsen, TimerCloseForm"), [&] {
    auto& timers = ServerProcess().closeFormTimers;
    const auto armed = timers.find(idEvent);
    const std::int32_t armedBy = armed != timers.end() ? armed->second.armedBy : -1;
    KillCloseFormTimer(idEvent);
    auto& objects = ServerProcess().ServerObjects;
    // The timer a server object armed unloads that object; one armed without
    // an owner looks for it through them all. UnloadForm lets events run (the
    // "Form Closed" wait): the table may grow meanwhile.
    const std::size_t first = armedBy >= 0 ? static_cast<std::size_t>(armedBy) : 0;
    const std::size_t end = armedBy >= 0 ? std::min(first + 1, objects.size()) : objects.size();
    for (std::size_t i = first; i < end && i < objects.size(); ++i) {
      // Thousands of DVRs each fire their own timer: only the one whose timer it was is held.
      if (!objects[i] || objects[i]->TimerCloseFormID() != idEvent) continue;
      const std::shared_ptr<clsVistrand> object = objects[i];
      object->UnloadForm();
      if (G_blnDisplayForm() && i < objects.size() && objects[i] == object) objects[i].reset();
    }
  });
}

}  // namespace vistrand
