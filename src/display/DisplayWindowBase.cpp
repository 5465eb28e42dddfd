#include "display/DisplayWindowBase.h"

namespace vistrand {

void DisplayWindowBase::SetupIndexCamera(const std::vector<std::int16_t>&, std::int16_t) {}

}  // namespace vistrand
