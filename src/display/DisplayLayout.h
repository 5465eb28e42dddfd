#pragma once

#include <QString>
#include <cstdint>

#include "display/PanePlace.h"

namespace vistrand {

class CameraButtons;
class DisplayForm;
struct LayoutMembers;

// The display window's layout: its first layout when activated, the grid of
// 1, 4, 9 or 16 panes, and the three player sizes of a single pane. Geometry
// changes reach the DVR as view moves of the pane table.
class DisplayLayout {
 public:
  // Window size of the first layout, twips.
  static constexpr int kFormWidth = 9840;
  static constexpr int kFormHeight = 9390;

  DisplayLayout(DisplayForm& form, LayoutMembers& members, CameraButtons& buttons);

  void Form_Activate();
  bool UISetup();
  bool SetPanes(std::int16_t Panes, std::int16_t& IndexCamera);
  bool SetCameras(std::int16_t tag);
  void mnuSmall_Click();
  void mnuMedium_Click();
  void mnuLarge_Click();
  void Toolbar1_ButtonClick(const QString& buttonKey);
  void ZoomInOut();

  // Moves pane i to place with a view change, unless it is there already.
  void MovePane(std::int16_t i, const PanePlace& place);
  // Shrinks pane i to the one-pixel corner, unless it is there already.
  void MinimisePane(std::int16_t i);

 private:
  void PlayerSize(QStringView handler, std::int16_t size, std::int16_t width, std::int16_t height);
  void FirstLayout();

  DisplayForm& form_;
  LayoutMembers& m_;
  CameraButtons& buttons_;
};

}  // namespace vistrand
