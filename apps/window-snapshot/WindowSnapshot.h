#pragma once

#include <QString>
#include <QStringList>

namespace vistrand {

// Shows a display window in debug mode, linked to a simulated DVR on
// 127.0.0.1, picks each of the four grids with its pane button and saves a
// picture of the window after each. Gives the files written; an empty list
// when the window could not be brought up (error says why).
class WindowSnapshot {
 public:
  QStringList Render(const QString& folder, QString& error);
};

}  // namespace vistrand
