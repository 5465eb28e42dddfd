#pragma once

#include <cstdint>

#include "dvrprotocol/UDTTarsenViewPane.h"

namespace vistrand {

// Where a live pane sits in the video area: Top and Left in pixels, Width and
// Height in twips, as the pane table keeps them.
struct PanePlace {
  std::int16_t Top = 0;
  std::int16_t Left = 0;
  std::int16_t Width = 0;
  std::int16_t Height = 0;

  // The whole 640 x 480 video area, and the one-pixel corner of a pane out of view.
  static constexpr PanePlace Full() { return {0, 0, 9600, 7200}; }
  static constexpr PanePlace Minimised() { return {0, 0, 1, 1}; }
  // Pane i of the grid of 1, 4, 9 or 16 panes; any other count is the 16-pane grid.
  static PanePlace GridCell(int panes, int i);

  bool Holds(const UDTTarsenViewPane& pane) const {
    return pane.Top == Top && pane.Left == Left && pane.Width == Width && pane.Height == Height;
  }
  void PutOn(UDTTarsenViewPane& pane) const {
    pane.Top = Top;
    pane.Left = Left;
    pane.Width = Width;
    pane.Height = Height;
  }
};

}  // namespace vistrand
