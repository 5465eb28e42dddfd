#pragma once

#include <functional>

namespace vistrand::ws {

// Runs the event loop until condition holds or timeoutMs of real time have
// passed; true when the condition held. For tools and tests that wait on the network.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace vistrand::ws
