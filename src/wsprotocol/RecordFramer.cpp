/*
 * Buffers fed bytes and hands out one record per Next call. The record stays in the buffer until
 * the following Feed or Next, because the caller's view points into it.
 */
#include "wsprotocol/RecordFramer.h"

#include "foundation/Constants.h"

namespace vistrand {

void RecordFramer::DropTaken() {
  if (taken_ == 0) return;
  pending_.remove(0, taken_);
  taken_ = 0;
}

void RecordFramer::Feed(QByteArrayView bytes) {
  DropTaken();
  pending_.append(bytes);
}

RecordFramer::Step RecordFramer::Next() {
  DropTaken();
  Step step;
  const qsizetype start = pending_.indexOf(kRecordStart);
  if (start != 0) {
    step.dropped = start < 0 ? pending_.size() : start;
    pending_.remove(0, step.dropped);
  }
  if (pending_.isEmpty()) return step;
  const qsizetype end = pending_.indexOf(kRecordEnd, 1);
  const qsizetype length = end < 0 ? pending_.size() : end + 1;
  // An unended record is measured too, so a missing end character cannot grow the buffer without
  // bound. With a limit of 100, 100 bytes pass and 101 clear everything pending.
  if (length > maxRecordBytes_) {
    step.outcome = Outcome::Oversized;
    pending_.clear();
    return step;
  }
  if (end < 0) return step;
  step.outcome = Outcome::Record;
  step.record = QByteArrayView(pending_.constData(), length);
  taken_ = length;
  return step;
}

}  // namespace vistrand
