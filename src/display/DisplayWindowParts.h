#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

namespace vistrand {

class DisplayWindowBase;
class TarsenApi;

// The pieces of a display window that its operator layout works on: the window
// widget itself, its pane table and members, the DVR control and the status
// box it holds, and the two identity texts the layout prints. They live as
// long as the window.
struct DisplayWindowParts {
  QWidget& form;
  DisplayWindowBase& window;
  TarsenApi& TarsenAPI1;
  QPlainTextEdit& txtStatus;
  const QString& IdParent;
  const QString& DVRName;
};

}  // namespace vistrand
