#pragma once

#include <cstdint>

namespace vistrand {

class CameraButtons;
class DisplayForm;
class DisplayLayout;
struct LayoutMembers;

// What the operator picks: a camera button in a one-pane window, a grid of
// 1, 4, 9 or 16 panes, or a pane by clicking into the video.
class CameraSelection {
 public:
  // The video area on which a click is hit-tested, twips.
  static constexpr double kVideoWidth = 9600;
  static constexpr double kVideoHeight = 7200;

  CameraSelection(DisplayForm& form, LayoutMembers& members, DisplayLayout& layout, CameraButtons& buttons);

  void cmdCamera_Click(std::int16_t Index);
  void cmdPane_Click(std::int16_t Index);
  // X and Y in twips inside the DVR control.
  void TarsenAPI1_ClickIn(float X, float Y);

 private:
  void EnablePlayerSize(bool enabled);

  DisplayForm& form_;
  LayoutMembers& m_;
  DisplayLayout& layout_;
  CameraButtons& buttons_;
};

}  // namespace vistrand
