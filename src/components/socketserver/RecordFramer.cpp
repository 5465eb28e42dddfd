/*
 * Takes one record per call from the fed bytes, so callers repeat Next() until it reports
 * NeedMore.
 */
#include "components/socketserver/RecordFramer.h"

#include "foundation/Constants.h"

namespace vistrand {

RecordFramer::Step RecordFramer::Next() {
  Step step;
  const qsizetype start = pending_.indexOf(kRecordStart);
  if (start != 0) {
    step.dropped = start < 0 ? pending_.size() : start;
    pending_.remove(0, step.dropped);
  }
  if (pending_.isEmpty()) return step;
  const qsizetype end = pending_.indexOf(kRecordEnd, 1);
  const qsizetype length = end < 0 ? pending_.size() : end + 1;
  // An unfinished record is measured too, so it cannot grow without bound. Clearing also discards
  // whatever was fed behind it.
  if (length > maxRecordBytes_) {
    step.outcome = Outcome::Oversized;
    pending_.clear();
    return step;
  }
  if (end < 0) return step;
  step.outcome = Outcome::Record;
  step.record = pending_.left(length);
  pending_.remove(0, length);
  return step;
}

}  // namespace vistrand
