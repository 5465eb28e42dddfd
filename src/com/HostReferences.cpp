#include "com/HostReferences.h"

#include "foundation/ProcessParts.h"

namespace vistrand {

HostReferences& Host() { return ProcessPart<HostReferences>(); }

}  // namespace vistrand
