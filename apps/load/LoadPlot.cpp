/*
 * Renders the runs as a grid of small line charts in one image and saves it. A static list of
 * panels pairs each title with a function that gives the value of one run; the whole set is passed
 * along for the panel that compares a run with the one with the fewest DVRs. The runs are sorted
 * by DVR count first, because a chart joins its points in the order it gets them, and each panel
 * then works out its own scales.
 */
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
  std::function<double(const LoadFigures&, const std::vector<LoadFigures>&)> value;
};

const std::vector<Panel>& Panels() {
  // The panels fill the grid in this order, row by row. Those that divide by the DVR count give 0
  // for a run without DVRs.
  static const std::vector<Panel> panels = {
      {"ready: all logged in, polling on (s)",
       [](const LoadFigures& f, const auto&) { return f.readySeconds; }},
      {"resident memory (MB)", [](const LoadFigures& f, const auto&) { return f.rssMegabytes; }},
      {"idle CPU (% of one core)", [](const LoadFigures& f, const auto&) { return f.idleCpuPercent; }},
      {"burst: host event p99 (ms)", [](const LoadFigures& f, const auto&) { return f.eventP99Ms; }},
      {"burst: last event after last report (ms)",
       [](const LoadFigures& f, const auto&) { return f.lastEventAfterLastReportMs; }},
      {"command 41 median vs floor (ratio)",
       [](const LoadFigures& f, const auto&) { return f.MedianRatio(); }},
      {"command 41 throughput vs floor (ratio)",
       [](const LoadFigures& f, const auto&) { return f.ThroughputRatio(); }},
      {"SIGTERM to exit (s)", [](const LoadFigures& f, const auto&) { return f.exitSeconds; }},
      {"ready per DVR (ms)",
       [](const LoadFigures& f, const auto&) { return f.dvrs > 0 ? f.readySeconds * 1000 / f.dvrs : 0; }},
      {"memory per DVR over the fewest (KB)",
       [](const LoadFigures& f, const auto& runs) { return KilobytesPerDvr(f, runs); }},
      {"idle CPU per 1,000 DVRs (% of one core)",
       [](const LoadFigures& f, const auto&) { return f.dvrs > 0 ? f.idleCpuPercent * 1000 / f.dvrs : 0; }},
      {"SIGTERM to exit per 1,000 DVRs (s)",
       [](const LoadFigures& f, const auto&) { return f.dvrs > 0 ? f.exitSeconds * 1000 / f.dvrs : 0; }},
  };
  return panels;
}

void DrawPanel(QPainter& painter, const QRectF& area, const Panel& panel,
               const std::vector<LoadFigures>& runs, bool logValues) {
  // The margins hold the labels: 60 on the left for the values, 30 above for the title, 40 below
  // for the ticks and the axis name.
  const QRectF plot = area.adjusted(60, 30, -20, -40);
  painter.setPen(Qt::black);
  painter.drawText(area.adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromLatin1(panel.title));
  painter.drawRect(plot);
  // least is the smallest value above zero, and 0 while none is found; the logarithmic axis starts
  // from it, as zero has no logarithm.
  double top = 0, least = 0;
  int most = 1;
  for (const LoadFigures& run : runs) {
    const double value = panel.value(run, runs);
    top = std::max(top, value);
    if (value > 0 && (least == 0 || value < least)) least = value;
    most = std::max(most, run.dvrs);
  }
  // Linear: from 0 to a little above the highest. Logarithmic: whole decades around the values.
  const double low = logValues && least > 0 ? std::pow(10.0, std::floor(std::log10(least))) : 0;
  // Values from 3 to 250 give a logarithmic axis from 1 to 1,000; on the linear one 250 gives a
  // top of 287.5.
  double high =
      logValues && top > 0 ? std::pow(10.0, std::ceil(std::log10(top))) : (top > 0 ? top * 1.15 : 1);
  // If the only value is 100, both ends come out as 100; a decade is added, as y would otherwise
  // divide by log10(1) = 0.
  if (logValues && high <= low) high = low * 10;
  if (logValues && low == 0) high = 1;
  // At least one decade wide, so the divisor in x is never 0, even when no run has more than 1
  // DVR.
  const double logMost = std::log10(double(std::max(most, 10)));
  const auto x = [&](int dvrs) {
    // With 1,000 as the highest count, 100 DVRs stand at two thirds of the width. A count of 0 is
    // drawn at 1.
    return plot.left() + plot.width() * std::log10(double(std::max(dvrs, 1))) / logMost;
  };
  const auto y = [&](double value) {
    if (!logValues) return plot.bottom() - plot.height() * value / high;
    if (low <= 0 || value <= 0) return plot.bottom();
    // On an axis from 1 to 1,000 the value 10 stands one third of the way up.
    return plot.bottom() - plot.height() * std::log10(value / low) / std::log10(high / low);
  };
  painter.setPen(QColor(180, 180, 180));
  for (int tick = 1; tick <= most; tick *= 10) {
    painter.drawLine(QPointF(x(tick), plot.top()), QPointF(x(tick), plot.bottom()));
    painter.drawText(QRectF(x(tick) - 30, plot.bottom() + 4, 60, 16), Qt::AlignHCenter,
                     QString::number(tick));
  }
  std::vector<double> marks;
  if (logValues && low > 0) {
    // The margin of 0.1 % keeps the top decade when repeated multiplication ends slightly above
    // high.
    for (double mark = low; mark <= high * 1.001; mark *= 10) marks.push_back(mark);
  } else {
    // Five labels, from 0 to high in quarters; grid lines across are drawn on the logarithmic
    // scale only.
    for (int step = 0; step <= 4; ++step) marks.push_back(high * step / 4);
  }
  for (const double value : marks) {
    // Whole numbers from 100 up: three significant digits would turn 1,930 into "1.93e+03".
    const QString label =
        value >= 100 ? QString::number(std::llround(value)) : QString::number(value, 'g', 3);
    painter.drawText(QRectF(area.left(), y(value) - 8, 55, 16), Qt::AlignRight | Qt::AlignVCenter, label);
    if (logValues) painter.drawLine(QPointF(plot.left(), y(value)), QPointF(plot.right(), y(value)));
  }
  painter.setPen(Qt::black);
  painter.drawText(QRectF(plot.left(), plot.bottom() + 20, plot.width(), 16), Qt::AlignHCenter,
                   QStringLiteral("DVRs"));
  QPolygonF line;
  for (const LoadFigures& run : runs) {
    const double value = panel.value(run, runs);
    // A run without a positive value is left out on the logarithmic scale, and the line joins its
    // neighbours directly.
    if (!logValues || value > 0) line << QPointF(x(run.dvrs), y(value));
  }
  painter.setPen(QPen(QColor(30, 90, 180), 2));
  painter.drawPolyline(line);
  for (const QPointF& point : line) painter.drawEllipse(point, 3, 3);
}

}  // namespace

bool WriteLoadPlot(const std::vector<LoadFigures>& runs, const QString& pngPath, const QString& caption,
                   bool logValues) {
  std::vector<LoadFigures> sorted = runs;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.dvrs < b.dvrs; });
  constexpr int kColumns = 4, kPanelWidth = 360, kPanelHeight = 260, kCaption = 30;
  // Rounds up, so that a partly filled last row counts: 12 panels make 3 rows, a 13th would make
  // 4.
  const int rows = int((Panels().size() + kColumns - 1) / kColumns);
  QImage image(kColumns * kPanelWidth, rows * kPanelHeight + kCaption, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawText(QRectF(0, 4, image.width(), kCaption), Qt::AlignHCenter, caption);
  for (std::size_t k = 0; k < Panels().size(); ++k) {
    // Panel 5 is in column 1 and row 1, so its corner is at x = 360 and y = 30 + 260 = 290. The
    // row relies on the integer division being done before the multiplication.
    const QRectF area(double(int(k) % kColumns * kPanelWidth),
                      double(kCaption + int(k) / kColumns * kPanelHeight), kPanelWidth, kPanelHeight);
    DrawPanel(painter, area, Panels()[k], sorted, logValues);
  }
  painter.end();
  return image.save(pngPath, "PNG");
}

}  // namespace vistrand::load
