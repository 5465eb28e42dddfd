#pragma once

#include <functional>
#include <memory>

namespace vistrand {

class AlarmOutbox;

// While one exists, the alarm rows queued on the event loop go to the journal
// in one transaction, committed (one disk flush) when the outermost group
// ends; the acknowledgements that follow those rows (host events to the
// workstations) wait for that commit and then go out in their order. A handler
// that makes rows opens one around its work.
class AlarmRowGroup {
 public:
  AlarmRowGroup();
  ~AlarmRowGroup();
  AlarmRowGroup(const AlarmRowGroup&) = delete;
  AlarmRowGroup& operator=(const AlarmRowGroup&) = delete;

 private:
  std::shared_ptr<AlarmOutbox> outbox_;  // the one the group was opened on
};

// Runs acknowledge once the alarm rows queued before it are on disk: at once
// when no group is open, else when the group ends.
void AfterAlarmRowsDurable(std::function<void()> acknowledge);

}  // namespace vistrand
