#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// One slot of a display window's generate-alarm queue (UDTGenerateAlarm).
struct GenerateAlarmSlot {
  std::int16_t Client = 0;    // the asking client's connection index; 0 marks the slot empty
  std::int16_t Camera = 0;    // DVR channel, 1-based
  std::int16_t Duration = 0;  // seconds
  QString CameraName;
  QString OperatorName;
  QString WorkstationName;
  QString DVR_AlarmVideoID;  // the client's identifiers of the alarm video, only logged
  QString DVR_AlarmVideo2ID;

  bool IsEmpty() const { return Client == 0; }
  // The other fields stay for the log lines about the slot.
  void Clear() { Client = 0; }
};

}  // namespace vistrand
