#include "display/ButtonColors.h"

#include <QApplication>
#include <QPalette>

namespace vistrand {

QColor ButtonColors::FromBgr(std::uint32_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QColor ButtonColors::ButtonFace() { return QApplication::palette().color(QPalette::Button); }

QColor ButtonColors::WindowBackground() { return QApplication::palette().color(QPalette::Window); }

void ButtonColors::SetBackColor(QAbstractButton& button, const QColor& color) {
  QPalette palette = button.palette();
  palette.setColor(QPalette::Button, color);
  button.setPalette(palette);
}

QColor ButtonColors::BackColor(const QAbstractButton& button) {
  return button.palette().color(QPalette::Button);
}

}  // namespace vistrand
