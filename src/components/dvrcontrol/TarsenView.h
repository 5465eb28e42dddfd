#pragma once

#include <QRect>
#include <QString>

namespace vistrand {

// One view of the DVR control: a named rectangle inside it that shows a camera.
struct TarsenView {
  QString name;
  QRect rect;       // pixels, relative to the control
  int channel = 0;  // DVR channel of the last live stream begun, 0 when none
  bool live = false;
};

}  // namespace vistrand
