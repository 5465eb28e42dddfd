#pragma once

#include <QString>

namespace vistrand {

class DatabaseConnection;

// What the host database's login procedures declare. Leases need
// usp_DVR_Tarsen_Users_Select to take @Holder and @LeaseSeconds and
// usp_DVR_Tarsen_Users_Update to take @Holder (its variant 2 renews); a host
// database whose procedures keep the host product's original parameters
// (only @ID_DVR_Config and @UserName) has none of them, and the pool then
// takes with @ID_DVR_Config and gives back with @UserName alone.
struct LoginPoolCapabilities {
  bool leases = false;
};

// Asks the connection (each connection asks its database once: the
// backends keep what a procedure declares). Raises when the procedures
// cannot be looked up. The first answer without leases, and every change
// after it, is said once in the main log.
LoginPoolCapabilities LoginPoolCapabilitiesOf(DatabaseConnection& connection);

// The main log's line, and `vistrand check`'s, for a database without leases.
QString LeasesOffText();

// False once a connection has found the leases missing (until one finds them again): a lease that
// cannot be renewed there is no sign that another host may take the login.
bool LoginLeasesKnownOn();
// Back to the start: nothing asked, nothing said (tests).
void ForgetLoginPoolCapabilities();

}  // namespace vistrand
