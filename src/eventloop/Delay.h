#pragma once

#include <cstdint>

namespace vistrand {

// Keeps the event loop running until ms milliseconds have passed on the
// monotonic clock. Timers and events of other windows run inside the wait.
void Delay2(std::int32_t ms);

}  // namespace vistrand
