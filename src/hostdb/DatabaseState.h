#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hostdb/DatabaseConnection.h"
#include "hostdb/loginpool/LoginHolder.h"

namespace vistrand {

class AlarmOutbox;
class DatabaseWorker;

// The process-wide database values, one copy shared by every server object.
struct DatabaseState {
  // The shared open connection; null before the first Initialize and after
  // the last display window has unloaded.
  std::shared_ptr<DatabaseConnection> oConnection;
  // Result of the last stored-procedure run: 0 for success, otherwise the
  // number of the failure that the run raised.
  std::int32_t lReturnCode = 0;
  // Value of the output parameter named by the last caller.
  std::int32_t lOutputValue = 0;
  // The alarm-row outbox delivering to the host database of oConnection;
  // null before the first Initialize and after the last display window has unloaded.
  std::shared_ptr<AlarmOutbox> outbox;
  // The thread that answers the server objects' look-ups in the background, with its own connection.
  std::shared_ptr<DatabaseWorker> lookups;
  // Logins given back while a LoginReleaseBatch is open, and how many are open.
  std::vector<HeldLogin> releasesHeld;
  int releaseBatches = 0;
};

DatabaseState& Database();

}  // namespace vistrand
