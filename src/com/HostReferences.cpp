#include "com/HostReferences.h"

namespace vistrand {

HostReferences& Host() {
  static HostReferences references;
  return references;
}

}  // namespace vistrand
