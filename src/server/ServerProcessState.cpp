/*
 * Hands out the server state and the held server objects kept as process parts, and reads or grows
 * the table of server objects by DVR index.
 */
#include "server/ServerProcessState.h"

#include <limits>

#include "foundation/FailureTrap.h"
#include "foundation/ProcessParts.h"
#include "server/clsVistrand.h"

namespace vistrand {

namespace {
struct FormClosedHoldList {
  std::vector<std::shared_ptr<clsVistrand>> holds;
};
}  // namespace

std::vector<std::shared_ptr<clsVistrand>>& FormClosedHolds() {
  return ProcessPart<FormClosedHoldList>().holds;
}

ServerProcessState& ServerProcess() { return ProcessPart<ServerProcessState>(); }

QString CurrentServerId() {
  const auto& process = ServerProcess();
  const auto index = static_cast<std::size_t>(process.g_DVRCurrent);
  // g_DVRCurrent starts at 0 while the table starts empty, so even the default can name no slot; a
  // slot may also be null.
  if (process.g_DVRCurrent < 0 || index >= process.ServerObjects.size() || !process.ServerObjects[index])
    return {};
  return process.ServerObjects[index]->ID();
}

void GrowServerObjects(std::int32_t index) {
  if (index < 0 || index > std::numeric_limits<std::int16_t>::max())
    Raise(QStringLiteral("Subscript out of range"));
  auto& objects = ServerProcess().ServerObjects;
  // Index 5 with 3 entries gives 6, the added ones null.
  if (static_cast<std::size_t>(index) >= objects.size()) objects.resize(static_cast<std::size_t>(index) + 1);
}

}  // namespace vistrand
