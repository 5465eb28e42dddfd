#pragma once

#include <QAbstractButton>
#include <QColor>
#include <cstdint>

namespace vistrand {

// The back colours of the window's buttons. Colours are written as the
// platform writes them, &H00BBGGRR&.
class ButtonColors {
 public:
  static constexpr std::uint32_t kGreen = 0x0000FF00;
  static constexpr std::uint32_t kWhite = 0x00FFFFFF;

  static QColor FromBgr(std::uint32_t bgr);
  static QColor Green() { return FromBgr(kGreen); }
  static QColor White() { return FromBgr(kWhite); }
  // The system's colours for a button at rest and for the window background.
  static QColor ButtonFace();
  static QColor WindowBackground();

  static void SetBackColor(QAbstractButton& button, const QColor& color);
  static QColor BackColor(const QAbstractButton& button);
};

}  // namespace vistrand
