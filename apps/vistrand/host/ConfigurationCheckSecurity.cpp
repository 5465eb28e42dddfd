#include <QFileInfo>

#include "foundation/FailureTrap.h"
#include "host/ConfigurationCheck.h"
#include "host/MetricsToken.h"

namespace vistrand::host {

void ConfigurationCheck::checkSecurity(const HostConfiguration& configuration) {
  const MetricsSettings& metrics = configuration.metrics;
  if (metrics.enabled() && !metrics.tokenFile.isEmpty() && QFileInfo(metrics.tokenFile).isReadable()) {
    try {
      ReadMetricsToken(metrics.tokenFile).fill('\0');
      ok(QStringLiteral("[metrics] token_file: holds a token of %1 bytes or more, for the service alone")
             .arg(kShortestMetricsTokenBytes));
    } catch (const Failure& failure) {
      fault(QStringLiteral("[metrics] token_file: ") + failure.description());
    }
  }
}

}  // namespace vistrand::host
