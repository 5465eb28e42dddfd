/*
 * Reads the metrics token and tries out the metrics settings before anything is served.
 * MetricsFault() goes through token file, TLS files and listening address in that order and
 * returns the first fault it meets.
 */
#include "host/MetricsToken.h"

#include <QFileInfo>

#include "components/socketserver/SecretFile.h"
#include "components/socketserver/TlsConfiguration.h"
#include "foundation/FailureTrap.h"
#include "host/StartPreconditions.h"

namespace vistrand::host {

// The file's permissions are checked before its content is read.
QByteArray ReadMetricsToken(const QString& path) {
  RequirePrivateFile(path, QStringLiteral("token file"));
  return ReadSecretFile(path, kShortestMetricsTokenBytes, QStringLiteral("token file"));
}

std::optional<QString> MetricsFault(const MetricsSettings& metrics) {
  if (!metrics.enabled()) return std::nullopt;
  if (!metrics.tokenFile.isEmpty()) {
    try {
      // Read just to see whether it raises; the bytes are overwritten straight away.
      ReadMetricsToken(metrics.tokenFile).fill('\0');
    } catch (const Failure& failure) {
      return QStringLiteral("[metrics] token_file: ") + failure.description();
    }
  }
  if (!metrics.tlsCertificateFile.isEmpty()) {
    try {
      // The configuration is built and thrown away, because a bad certificate or key shows up as a
      // Failure here.
      ServerTlsConfiguration({metrics.tlsCertificateFile, metrics.tlsKeyFile, {}});
    } catch (const Failure& failure) {
      return QStringLiteral("[metrics] TLS: ") + failure.description();
    }
  }
  if (const auto why = ListenFault(metrics.listenAddress, metrics.port))
    return QStringLiteral("[metrics] port: ") + *why;
  return std::nullopt;
}

}  // namespace vistrand::host
