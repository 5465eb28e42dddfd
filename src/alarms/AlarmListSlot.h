#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// One slot of a display window's alarm-list queue (UDTAlarmList).
struct AlarmListSlot {
  std::int16_t Client = 0;  // the asking client's connection index
  QString Camera;           // camera or cameras, as the client sent them
  QString BeginTime;        // empty marks the slot as empty
  QString EndTime;
  QString Filename;  // passed on unchanged
  // The asking client went away: the request is taken off without a grant.
  bool Withdrawn = false;

  bool IsEmpty() const { return BeginTime.isEmpty(); }
  void Clear() { *this = AlarmListSlot{}; }
};

}  // namespace vistrand
