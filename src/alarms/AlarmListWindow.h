#pragma once

#include <QString>
#include <cstdint>

#include "alarms/AlarmListSlot.h"

namespace vistrand {

// What the alarm-list queue needs of the display window that owns it.
class AlarmListWindow {
 public:
  virtual ~AlarmListWindow() = default;

  // The window's identifier, printed in log lines.
  virtual QString QueueWindowID() const = 0;
  // Nobody holds the DVR's recorded material (blnVideoRequestGranted).
  virtual bool VideoRequestGranted() const = 0;
  // Hands the request to the server object's GetAlarmList; iIndex is the slot.
  // Raises a Failure when the window has no server object.
  virtual void GrantAlarmList(std::int16_t iIndex, const AlarmListSlot& request) = 0;
};

}  // namespace vistrand
