/*
 * Opens named connections to the bus given in the environment, and tries one out under a probe
 * name to say why the bus cannot be used.
 */
#include "dbus/SessionBus.h"

#include <QDBusError>

namespace vistrand::test {

QDBusConnection ConnectToSessionBus(const QString& name) {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (address.isEmpty()) return QDBusConnection(name);
  return QDBusConnection::connectToBus(address, name);
}

QString SessionBusMissing() {
  if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty())
    return QStringLiteral("no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS); scripts/test starts one");
  QDBusConnection probe = ConnectToSessionBus(QStringLiteral("vistrand-test-probe"));
  const bool connected = probe.isConnected();
  const QString error = probe.lastError().message();
  // Qt keeps connections by name, so without this a later probe would get the old connection back.
  QDBusConnection::disconnectFromBus(QStringLiteral("vistrand-test-probe"));
  if (!connected) return QStringLiteral("the session bus does not answer: ") + error;
  return {};
}

}  // namespace vistrand::test
