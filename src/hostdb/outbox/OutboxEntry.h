#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "hostdb/DBspCommandOutput.h"

namespace vistrand {

// One stored-procedure run waiting in the outbox journal for the host database.
struct OutboxEntry {
  std::int64_t sequence = 0;  // the journal's order; never reused
  QDateTime queuedAt;         // UTC
  QString procedure;
  std::int16_t cmdIndex = -1;
  ProcedureParameters parameters;
};

// A run the host database refused for a reason a retry cannot fix, set aside.
struct OutboxDeadLetter {
  OutboxEntry entry;
  QDateTime setAsideAt;  // UTC
  std::int32_t errorNumber = 0;
  QString error;
};

}  // namespace vistrand
