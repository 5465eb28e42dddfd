/*
 * Paints the toolbar and pane button pictures in code, so they need no image files; QPixmap
 * requires a running GUI application, so call these only once it exists.
 */
#include "display/DisplayFormIcons.h"

#include <QPainter>
#include <QPixmap>

namespace vistrand {

QIcon DisplayFormIcons::Zoom(bool zoomIn) {
  QPixmap pixmap(16, 16);
  // A new pixmap holds undefined pixels, so it must be cleared before painting.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1.5));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(1.5, 1.5, 10, 10));
  painter.setPen(QPen(Qt::black, 2.5));
  painter.drawLine(QPointF(10.5, 10.5), QPointF(15, 15));
  painter.setPen(QPen(Qt::black, 1.5));
  painter.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
  // The horizontal bar is drawn for both pictures; this vertical one turns the minus into a plus.
  if (zoomIn) painter.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
  return QIcon(pixmap);
}

QIcon DisplayFormIcons::PaneGrid(int columns) {
  constexpr int kSide = 20;
  QPixmap pixmap(kSide, kSide);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(QColor(40, 40, 40));
  // One pixel stays free at each edge. For 3 columns a cell is 18 / 3 = 6, so squares of side 5
  // start at 1, 7 and 13.
  const double cell = double(kSide - 2) / columns;
  for (int row = 0; row < columns; ++row)
    for (int column = 0; column < columns; ++column)
      painter.drawRect(QRectF(1 + column * cell, 1 + row * cell, cell - 1, cell - 1));
  return QIcon(pixmap);
}

}  // namespace vistrand
