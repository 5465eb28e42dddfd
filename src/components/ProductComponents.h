#pragma once

namespace vistrand {

// Registers the creators of the product's own components with the component
// factory under their ProgIDs. Called once by every program before it creates
// a server object; calling it again changes nothing.
void RegisterProductComponents();

}  // namespace vistrand
