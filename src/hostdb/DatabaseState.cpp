/*
 * Hands out the DatabaseState that ProcessPart holds for the process.
 */
#include "hostdb/DatabaseState.h"

#include "foundation/ProcessParts.h"

namespace vistrand {

DatabaseState& Database() { return ProcessPart<DatabaseState>(); }

}  // namespace vistrand
