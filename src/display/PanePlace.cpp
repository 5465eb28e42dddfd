#include "display/PanePlace.h"

namespace vistrand {

PanePlace PanePlace::GridCell(int panes, int i) {
  struct Grid {
    int columns;
    std::int16_t width, height, columnStep, rowStep;
  };
  // The 9-pane grid steps 213 pixels, so its columns start at 0, 213 and 426.
  static constexpr Grid kOne{1, 9600, 7200, 0, 0}, kFour{2, 4800, 3600, 320, 240},
      kNine{3, 3200, 2400, 213, 160}, kSixteen{4, 2400, 1800, 160, 120};
  const Grid& grid = panes == 1 ? kOne : panes == 4 ? kFour : panes == 9 ? kNine : kSixteen;
  const int column = i % grid.columns;
  const int row = (i - column) / grid.columns;
  return {static_cast<std::int16_t>(row * grid.rowStep), static_cast<std::int16_t>(column * grid.columnStep),
          grid.width, grid.height};
}

}  // namespace vistrand
