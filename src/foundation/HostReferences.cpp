#include "foundation/HostReferences.h"

namespace vistrand {

HostReferences& Host() {
  static HostReferences references;
  return references;
}

}  // namespace vistrand
