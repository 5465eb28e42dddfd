#pragma once

#include <QPushButton>

namespace vistrand {

// A push button whose caption wraps onto further lines when it is wider than
// the button, as the platform's command buttons do.
class WrappingPushButton : public QPushButton {
  Q_OBJECT

 public:
  WrappingPushButton(const QString& text, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vistrand
