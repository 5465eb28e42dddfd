#pragma once

#include "timesync/RegistryTree.h"

namespace vistrand {

// Puts the process-wide table into its display order (west of Greenwich from
// -12:00, then the zero-offset zones by name, then east ascending; zones of
// one offset by name) and finds the machine's zone in it by its Std text.
// Workstations pick zones by index in this order, so it must not change.
bool SortList(const RegistryTree& registry);

}  // namespace vistrand
