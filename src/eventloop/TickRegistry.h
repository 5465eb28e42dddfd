#pragma once

#include <map>
#include <memory>
#include <utility>

#include "foundation/ProcessParts.h"

namespace vistrand {

// The process's shared ticks, each a timer that serves every member of its
// kind and period with one wake-up: the shared timers' ticks (SharedTick), the
// display windows' response tick (ResponseTick), the login lease renewal
// rounds (LeaseRenewalRound). A tick is made on first use and lasts as long as
// the process object that owns the registry; its members are gone before it
// (the process object's teardown), and one that stops later finds it gone.
class TickRegistry {
 public:
  TickRegistry() = default;
  TickRegistry(const TickRegistry&) = delete;
  TickRegistry& operator=(const TickRegistry&) = delete;

  // The tick of this kind and period, made with Tick(arguments...) on first use.
  template <class Tick, class... Arguments>
  Tick& For(int period, Arguments&&... arguments) {
    if (Tick* tick = Existing<Tick>(period)) return *tick;
    Held held(new Tick(std::forward<Arguments>(arguments)...),
              [](void* tick) { delete static_cast<Tick*>(tick); });
    return *static_cast<Tick*>(
        ticks_.emplace(Key{TypeKey<Tick>(), period}, std::move(held)).first->second.get());
  }

  // The tick of this kind and period if it was made, else null.
  template <class Tick>
  Tick* Existing(int period) const {
    const auto found = ticks_.find({TypeKey<Tick>(), period});
    return found == ticks_.end() ? nullptr : static_cast<Tick*>(found->second.get());
  }

 private:
  using Key = std::pair<const void*, int>;
  using Held = std::unique_ptr<void, void (*)(void*)>;
  std::map<Key, Held> ticks_;
};

// The registry of the process object in place (made on first use), or null
// when there is none.
TickRegistry* ProcessTicks();
// The registry if the process object in place has made one, else null: for a
// member that leaves its tick, which may stop after the ticks are gone.
TickRegistry* ExistingProcessTicks();

}  // namespace vistrand
