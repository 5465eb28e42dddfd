#include "load/LoadPlot.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>

namespace vistrand::load {
namespace {

struct Panel {
  const char* title;
  std::function<double(const LoadFigures&)> value;
};

const std::vector<Panel>& Panels() {
  static const std::vector<Panel> panels = {
      {"ready: all logged in, polling on (s)", [](const LoadFigures& f) { return f.readySeconds; }},
      {"resident memory (MB)", [](const LoadFigures& f) { return f.rssMegabytes; }},
      {"idle CPU (% of one core)", [](const LoadFigures& f) { return f.idleCpuPercent; }},
      {"burst: host event p99 (ms)", [](const LoadFigures& f) { return f.eventP99Ms; }},
      {"burst: last event after last report (ms)",
       [](const LoadFigures& f) { return f.lastEventAfterLastReportMs; }},
      {"command 41 median vs floor (ratio)", [](const LoadFigures& f) { return f.MedianRatio(); }},
      {"command 41 throughput vs floor (ratio)", [](const LoadFigures& f) { return f.ThroughputRatio(); }},
      {"SIGTERM to exit (s)", [](const LoadFigures& f) { return f.exitSeconds; }},
  };
  return panels;
}

void DrawPanel(QPainter& painter, const QRectF& area, const Panel& panel,
               const std::vector<LoadFigures>& runs) {
  const QRectF plot = area.adjusted(60, 30, -20, -40);
  painter.setPen(Qt::black);
  painter.drawText(area.adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromLatin1(panel.title));
  painter.drawRect(plot);
  double top = 0;
  int most = 1;
  for (const LoadFigures& run : runs) {
    top = std::max(top, panel.value(run));
    most = std::max(most, run.dvrs);
  }
  top = top > 0 ? top * 1.15 : 1;
  const double logMost = std::log10(double(std::max(most, 10)));
  const auto x = [&](int dvrs) {
    return plot.left() + plot.width() * std::log10(double(std::max(dvrs, 1))) / logMost;
  };
  const auto y = [&](double value) { return plot.bottom() - plot.height() * value / top; };
  painter.setPen(QColor(180, 180, 180));
  for (int tick = 1; tick <= most; tick *= 10) {
    painter.drawLine(QPointF(x(tick), plot.top()), QPointF(x(tick), plot.bottom()));
    painter.drawText(QRectF(x(tick) - 30, plot.bottom() + 4, 60, 16), Qt::AlignHCenter,
                     QString::number(tick));
  }
  for (int step = 0; step <= 4; ++step) {
    const double value = top * step / 4;
    // Whole numbers from 100 up: three significant digits would turn 1,930 into "1.93e+03".
    const QString label =
        value >= 100 ? QString::number(std::llround(value)) : QString::number(value, 'g', 3);
    painter.drawText(QRectF(area.left(), y(value) - 8, 55, 16), Qt::AlignRight | Qt::AlignVCenter, label);
  }
  painter.setPen(Qt::black);
  painter.drawText(QRectF(plot.left(), plot.bottom() + 20, plot.width(), 16), Qt::AlignHCenter,
                   QStringLiteral("DVRs"));
  QPolygonF line;
  for (const LoadFigures& run : runs) line << QPointF(x(run.dvrs), y(panel.value(run)));
  painter.setPen(QPen(QColor(30, 90, 180), 2));
  painter.drawPolyline(line);
  for (const QPointF& point : line) painter.drawEllipse(point, 3, 3);
}

}  // namespace

bool WriteLoadPlot(const std::vector<LoadFigures>& runs, const QString& pngPath, const QString& caption) {
  std::vector<LoadFigures> sorted = runs;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.dvrs < b.dvrs; });
  constexpr int kColumns = 4, kPanelWidth = 360, kPanelHeight = 260, kCaption = 30;
  const int rows = int((Panels().size() + kColumns - 1) / kColumns);
  QImage image(kColumns * kPanelWidth, rows * kPanelHeight + kCaption, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawText(QRectF(0, 4, image.width(), kCaption), Qt::AlignHCenter, caption);
  for (std::size_t k = 0; k < Panels().size(); ++k) {
    const QRectF area(double(int(k) % kColumns * kPanelWidth),
                      double(kCaption + int(k) / kColumns * kPanelHeight), kPanelWidth, kPanelHeight);
    DrawPanel(painter, area, Panels()[k], sorted);
  }
  painter.end();
  return image.save(pngPath, "PNG");
}

}  // namespace vistrand::load
