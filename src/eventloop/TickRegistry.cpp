#include "eventloop/TickRegistry.h"

namespace vistrand {

TickRegistry* ProcessTicks() {
  ProcessParts* process = ProcessParts::Current();
  return process ? &process->Get<TickRegistry>() : nullptr;
}

TickRegistry* ExistingProcessTicks() { return FindProcessPart<TickRegistry>(); }

}  // namespace vistrand
