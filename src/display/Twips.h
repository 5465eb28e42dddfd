#pragma once

#include <QRect>
#include <QWidget>

namespace vistrand {

// Designer positions and sizes are in twips; 15 twips make one pixel.
class Twips {
 public:
  static constexpr int kPerPixel = 15;

  static int ToPixels(int twips) { return qRound(twips / double(kPerPixel)); }
  static int FromPixels(int pixels) { return pixels * kPerPixel; }

  // Places a widget at left,top with width x height, all in twips.
  static void Place(QWidget& widget, int left, int top, int width, int height) {
    widget.setGeometry(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
  }
};

}  // namespace vistrand
