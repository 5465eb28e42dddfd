#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "host/HostConfiguration.h"

namespace vistrand::host {

// A bearer token shorter than this can be guessed over the network.
inline constexpr int kShortestMetricsTokenBytes = 32;

// The metrics endpoint's bearer token from its file (without trailing blanks
// and line ends). Raises a Failure, naming the file and never its content,
// when the file cannot be read, holds fewer than kShortestMetricsTokenBytes
// bytes, or may be read or written by users outside the service's user and
// group.
QByteArray ReadMetricsToken(const QString& path);

// Why the [metrics] section cannot be served (its token file, a port or an
// address nothing can listen on); nothing when it is off or can be served.
// `vistrand run` refuses to start on it, `vistrand check` reports it.
std::optional<QString> MetricsFault(const MetricsSettings& metrics);

}  // namespace vistrand::host
