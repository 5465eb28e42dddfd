/*
 * Brackets alarm-row work on one outbox, and passes acknowledgements and flushes to whichever
 * outbox is current at the call.
 */
#include "hostdb/outbox/AlarmRowGroup.h"

#include "hostdb/DatabaseState.h"
#include "hostdb/outbox/AlarmOutbox.h"

namespace vistrand {

AlarmRowGroup::AlarmRowGroup() : outbox_(Database().outbox) {
  if (outbox_) outbox_->BeginGroup();
}

AlarmRowGroup::~AlarmRowGroup() {
  if (outbox_) outbox_->EndGroup();
}

void AfterAlarmRowsDurable(std::function<void()> acknowledge) {
  // Without an outbox there is nothing to wait for, so the acknowledgement runs in the caller.
  if (const std::shared_ptr<AlarmOutbox> outbox = Database().outbox)
    outbox->AfterDurable(std::move(acknowledge));
  else
    acknowledge();
}

void FlushAlarmRows() {
  if (const std::shared_ptr<AlarmOutbox> outbox = Database().outbox) outbox->Flush();
}

}  // namespace vistrand
