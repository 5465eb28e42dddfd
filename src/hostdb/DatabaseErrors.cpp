/*
 * Throws database failures as a Failure that carries the caller's source line number.
 */
#include "hostdb/DatabaseErrors.h"

#include "foundation/FailureTrap.h"

namespace vistrand {

void RaiseDatabaseFailure(std::int32_t number, const QString& description, std::source_location where) {
  throw Failure(description, static_cast<int>(where.line()), number);
}

}  // namespace vistrand
