#include "foundation/Constants.h"

#include "foundation/LogSwitches.h"

namespace vistrand {
namespace {
RecordCharacters g_separators;
}

const RecordCharacters& Separators() { return g_separators; }

void InitializeConstants() {
  auto& levelBit = Switches().LevelBit;
  levelBit[0] = 0;
  for (int k = 1; k <= 31; ++k) levelBit[k] = static_cast<std::int32_t>(1u << (k - 1));
  levelBit[32] = 0;
  g_separators = {kRecordStart, kRecordEnd, kFieldSeparator};
}

}  // namespace vistrand
