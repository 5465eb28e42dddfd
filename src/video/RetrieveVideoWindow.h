#pragma once

#include <QString>
#include <cstdint>

#include "video/RetrieveVideoSlot.h"

namespace vistrand {

// What the retrieve-video queue needs of the display window that owns it.
class RetrieveVideoWindow {
 public:
  virtual ~RetrieveVideoWindow() = default;

  // The window's identifier, printed in log lines.
  virtual QString QueueWindowID() const = 0;
  // Nobody holds the DVR's recorded material (blnVideoRequestGranted).
  virtual bool VideoRequestGranted() const = 0;
  virtual void SetVideoRequestGranted(bool value) = 0;
  // The window belongs to the server object and its closing has not begun.
  virtual bool RetrieveVideoTimerRearms() const = 0;
  // Hand the request to the server object's GetVideoRecorded or GetVideoList;
  // iIndex is the slot. Raise a Failure when the window has no server object.
  virtual void GrantRecordedVideo(std::int16_t iIndex, const RetrieveVideoSlot& request) = 0;
  virtual void GrantVideoList(std::int16_t iIndex, const RetrieveVideoSlot& request) = 0;
};

}  // namespace vistrand
