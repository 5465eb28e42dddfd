#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace vistrand {

// Per-pane source address of the display window; only SetCameras fills it.
struct UDTPaneSource {
  QString IP;
  std::int16_t Camera = 0;
  std::int16_t Extra = 0;  // carried with the record, read by nothing
};

// The display window's members for its layout, camera selection and sequence.
struct LayoutMembers {
  // Layout.
  std::int16_t iPane = 0;        // panes shown now (1, 4, 9 or 16); 0 until first chosen
  std::int16_t iPlayerSize = 0;  // size 1 to 3 of a single pane; 0 until first set
  std::int16_t lastTotalCameras = 0;
  bool blnUISetup = false;
  QString Version;
  std::array<UDTPaneSource, 17> UDTPane{};
  // Explorer-mode members: nothing sets them, traces print them.
  bool blnExplorerRefresh = false;
  bool blnSizeChanged = false;
  std::int16_t TotalPanesExplorer = 0;

  // Camera sequence.
  bool blnSeqToggle = false;
  bool blnPauseToggle = false;
  std::int16_t iBeginPane = 0;
  bool blnLocalNotFirstLoop = false;
  std::int32_t lSequenceInterval = 0;
};

}  // namespace vistrand
