#pragma once

#include <QByteArray>
#include <QString>

namespace vistrand {

class SiteWatch;

// The site watch's figures in Prometheus' text exposition format (version
// 0.0.4), a HELP and a TYPE line per metric: the metrics text after the DVRs'.
QByteArray SitePrometheusText(const SiteWatch& watch);

// A label value as the format asks: backslash, double quote and line feed escaped.
QString PrometheusLabelValue(const QString& value);

}  // namespace vistrand
