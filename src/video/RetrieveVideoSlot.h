#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// One slot of a display window's retrieve-video queue (UDTRetrieveVideo).
struct RetrieveVideoSlot {
  std::int16_t Type = 0;      // 33 recorded video, 50 video list; 0 after use
  std::int16_t Client = 0;    // the asking client's connection index
  std::int32_t lCamera = -1;  // as the client sent it; -1 after use
  QString BeginTime;          // empty marks the slot as free
  QString EndTime;
  QString Filename;
  // The asking client went away: the request is taken off without a grant.
  bool Withdrawn = false;

  bool IsEmpty() const { return BeginTime.isEmpty(); }
  void Clear() { *this = RetrieveVideoSlot{}; }
};

}  // namespace vistrand
