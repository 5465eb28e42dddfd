#include "alarms/AlarmRowGroup.h"

#include "foundation/database/AlarmOutbox.h"
#include "foundation/database/DatabaseState.h"

namespace vistrand {

AlarmRowGroup::AlarmRowGroup() : outbox_(Database().outbox) {
  if (outbox_) outbox_->BeginGroup();
}

AlarmRowGroup::~AlarmRowGroup() {
  if (outbox_) outbox_->EndGroup();
}

void AfterAlarmRowsDurable(std::function<void()> acknowledge) {
  if (const std::shared_ptr<AlarmOutbox> outbox = Database().outbox)
    outbox->AfterDurable(std::move(acknowledge));
  else
    acknowledge();
}

}  // namespace vistrand
