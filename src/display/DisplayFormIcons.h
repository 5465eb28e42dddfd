#pragma once

#include <QIcon>

namespace vistrand {

// The pictures of the toolbar's zoom buttons and of the pane buttons.
class DisplayFormIcons {
 public:
  static QIcon Zoom(bool zoomIn);
  // A small grid of columns x columns cells.
  static QIcon PaneGrid(int columns);
};

}  // namespace vistrand
