#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// One view of the DVR control: a live pane or the playback view. Top and Left
// are pixels inside the control, Width and Height twips (15 to the pixel).
struct UDTTarsenViewPane {
  QString LogicalName;
  QString IP;
  std::int32_t PortLiveVideo = 0;
  QString UserName;
  QString Password;
  std::int16_t IndexCamera = 0;  // zero-based; the DVR channel is IndexCamera + 1; -1 is no camera
  std::int16_t IndexCameraNext = 0;
  std::int16_t IndexCameraLast = 0;
  QString ViewName;
  bool blnLiveStreamStarted = false;
  bool blnEndLiveStream = false;
  bool blnViewCreated = false;
  bool blnViewSize = false;
  std::int16_t Top = 0;
  std::int16_t Left = 0;
  std::int16_t Width = 0;
  std::int16_t Height = 0;
  std::int16_t FormWidth = 0;
  std::int16_t FormHeight = 0;
};

}  // namespace vistrand
