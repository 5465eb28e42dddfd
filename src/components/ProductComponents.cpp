#include "components/ProductComponents.h"

#include "foundation/ComponentFactory.h"

namespace vistrand {

void RegisterProductComponents() {
  // Each component adds its creator here.
}

}  // namespace vistrand
