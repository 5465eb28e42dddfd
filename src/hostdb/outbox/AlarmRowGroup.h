#pragma once

#include <functional>
#include <memory>

namespace vistrand {

class AlarmOutbox;

// While one exists, the alarm rows queued on the event loop go to the journal
// together, handed to its thread when the outermost group ends and committed
// there in one transaction (one disk flush, shared with the groups handed
// while it was busy); the acknowledgements that follow those rows (host
// events to the workstations) wait for that commit and then go out in their
// order. A handler that makes rows opens one around its work.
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
// when no group is open and no row is on its way to the journal, else behind them.
void AfterAlarmRowsDurable(std::function<void()> acknowledge);

// Waits for the journal to take every alarm row queued so far and runs the
// acknowledgements that wait for them: before a workstation link they go to is closed.
void FlushAlarmRows();

}  // namespace vistrand
