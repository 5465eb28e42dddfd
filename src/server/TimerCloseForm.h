#pragma once

#include <cstdint>

namespace vistrand {

// The one-second close timer. SetCloseFormTimer arms it and returns its
// identifier (never 0); when it fires it calls TimerCloseForm with that identifier.
// armedBy: the DVR index of the server object that arms it, the one its firing
// unloads (thousands of timers, each looking through every server object, cost N²).
std::int32_t SetCloseFormTimer(int ms, std::int32_t armedBy = -1);
void KillCloseFormTimer(std::int32_t idEvent);
bool CloseFormTimerArmed(std::int32_t idEvent);

// The timer's handler: kills the timer and unloads the window of every server
// object whose close timer it was. Callable directly.
void TimerCloseForm(std::int32_t idEvent);

}  // namespace vistrand
