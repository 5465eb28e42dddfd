/*
 * Asks the host database, over the connection checkDatabase() has opened, whether its login
 * procedures declare leases. Missing leases give a warning only; a query that fails is a fault.
 */
#include "foundation/FailureTrap.h"
#include "host/ConfigurationCheck.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/loginpool/LoginPoolCapabilities.h"

namespace vistrand::host {

void ConfigurationCheck::checkLoginLeases(DatabaseConnection& connection) {
  try {
    if (LoginPoolCapabilitiesOf(connection).leases)
      ok(
          QStringLiteral("[database] login leases: the login procedures declare them (takeover by a standby, "
                         "no login left taken after a crash)"));
    else
      warn(QStringLiteral("[database] login leases off: ") + LeasesOffText());
  } catch (const Failure& failure) {
    fault(QStringLiteral("[database] login procedures: ") + failure.description());
  }
}

}  // namespace vistrand::host
