/*
 * Builds a metrics text by appending lines to one string. Metric writes the header lines and
 * stores the name that the following Sample and Histogram calls put in front of their lines, so it
 * must come first. Text turns the result into UTF-8.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include "foundation/metrics/WatchHistogram.h"

namespace vistrand {

// A number as the exposition format writes it.
inline QString PrometheusNumber(double value) { return QString::number(value, 'g', 15); }

// A text in Prometheus' exposition format, written metric by metric: a HELP
// and a TYPE line, then its samples.
class Exposition {
 public:
  void Metric(const char* name, const char* type, const char* help) {
    name_ = QString::fromLatin1(name);
    text_ += QStringLiteral("# HELP ") + name_ + u' ' + QString::fromLatin1(help) + u'\n';
    text_ += QStringLiteral("# TYPE ") + name_ + u' ' + QString::fromLatin1(type) + u'\n';
  }
  // Labels come ready formatted, without the braces, and with their values already escaped.
  void Sample(const QString& labels, double value, const QString& suffix = {}) {
    text_ += name_ + suffix;
    if (!labels.isEmpty()) text_ += u'{' + labels + u'}';
    text_ += u' ' + PrometheusNumber(value) + u'\n';
  }
  void Histogram(const WatchHistogram::Snapshot& histogram) {
    for (std::size_t i = 0; i < histogram.cumulativeCounts.size(); ++i) {
      // An index past the last bound is the open bucket: with bounds 0.005 and 0.01, index 2 is
      // labelled +Inf.
      const QString bound = i < histogram.upperBounds.size() ? PrometheusNumber(histogram.upperBounds[i])
                                                             : QStringLiteral("+Inf");
      // The format wants a bucket to include all smaller ones; the counts arrive summed that way
      // and are written unchanged.
      Sample(QStringLiteral("le=\"") + bound + u'"', static_cast<double>(histogram.cumulativeCounts[i]),
             QStringLiteral("_bucket"));
    }
    Sample({}, histogram.sumSeconds, QStringLiteral("_sum"));
    Sample({}, static_cast<double>(histogram.count), QStringLiteral("_count"));
  }
  QByteArray Text() const { return text_.toUtf8(); }

 private:
  QString name_;
  QString text_;
};

}  // namespace vistrand
