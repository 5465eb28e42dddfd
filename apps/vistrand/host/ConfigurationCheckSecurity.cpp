/*
 * Checks what protects the workstation link and the metrics endpoint: the clients file, the TLS
 * files and the metrics token. Each part stands alone, so a fault in one does not hide the others,
 * and parts that are not configured mostly stay silent.
 */
#include <QFileInfo>
#include <QHostAddress>

#include "foundation/FailureTrap.h"
#include "host/ConfigurationCheck.h"
#include "host/MetricsToken.h"
#include "host/StartPreconditions.h"

namespace vistrand::host {

void ConfigurationCheck::checkSecurity(const HostConfiguration& configuration) {
  if (const QString& clients = configuration.workstations.clientsFile; !clients.isEmpty()) {
    if (const auto why = ClientsFileFault(clients, configuration.workstations.tlsCaFile))
      fault(QStringLiteral("[workstations] clients_file: ") + *why);
    else
      ok(QStringLiteral(
          "[workstations] clients_file: every line names a workstation, its role and secret or certificate"));
  }
  const WorkstationSettings& ws = configuration.workstations;
  if (const auto why = WorkstationTlsFault(ws.tlsCertificateFile, ws.tlsKeyFile, ws.tlsCaFile))
    fault(QStringLiteral("[workstations] TLS: ") + *why);
  else if (!ws.tlsCertificateFile.isEmpty())
    ok(QStringLiteral("[workstations] TLS: certificate and key serve%1")
           .arg(ws.tlsCaFile.isEmpty() ? QString() : QStringLiteral(", client certificates required")));
  else if (QHostAddress address(ws.listenAddress); !address.isNull() && !address.isLoopback())
    warn(QStringLiteral("[workstations] listen_address: %1 is not loopback and the link has no TLS: camera "
                        "names, operators and commands cross the network in the clear (tls_certificate_file)")
             .arg(ws.listenAddress));
  const MetricsSettings& metrics = configuration.metrics;
  if (metrics.enabled() && !metrics.tokenFile.isEmpty() && QFileInfo(metrics.tokenFile).isReadable()) {
    try {
      // Read only to learn whether it is accepted, as a refusal arrives as a Failure; the bytes
      // are overwritten at once.
      ReadMetricsToken(metrics.tokenFile).fill('\0');
      ok(QStringLiteral("[metrics] token_file: holds a token of %1 bytes or more, for the service alone")
             .arg(kShortestMetricsTokenBytes));
    } catch (const Failure& failure) {
      fault(QStringLiteral("[metrics] token_file: ") + failure.description());
    }
  }
}

}  // namespace vistrand::host
