/*
 * Puts one DbusFactory, with its FactoryAdaptor, on a D-Bus connection under a bus name. Nothing
 * is visible on the bus until start() has exported the factory and taken the name; the destructor
 * withdraws both if the connection still stands.
 */
#include "host/dbus/DbusService.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>

#include "FactoryAdaptor.h"
#include "host/dbus/DbusFactory.h"
#include "host/dbus/DbusNames.h"

namespace vistrand::host {

DbusService::DbusService(QDBusConnection connection, const QString& keyFile, QString serviceName)
    : connection_(std::move(connection)),
      serviceName_(serviceName.isEmpty() ? kDbusServiceName : std::move(serviceName)),
      factory_(std::make_unique<DbusFactory>(connection_)) {
  qDBusRegisterMetaType<QList<bool>>();  // UpdateExternalTriggerParameters' array of Booleans
  // The adaptor is a child of the factory, which deletes it; registerObject() exports adaptors by
  // default, so it has to be attached before start().
  new FactoryAdaptor(factory_.get());
}

DbusService::~DbusService() {
  if (connection_.isConnected()) {
    connection_.unregisterObject(kDbusFactoryPath);
    connection_.unregisterService(serviceName_);
  }
}

bool DbusService::start(QString* why) {
  if (!connection_.isConnected()) {
    *why = QStringLiteral("no connection to the bus: ") + connection_.lastError().message();
    return false;
  }
  if (!connection_.registerObject(kDbusFactoryPath, factory_.get())) {
    *why = QStringLiteral("cannot export ") + kDbusFactoryPath;
    return false;
  }
  // The name comes last, so a client that sees it already finds the factory object behind it.
  if (!connection_.registerService(serviceName_)) {
    *why = QStringLiteral("cannot own the name %1: %2").arg(serviceName_, connection_.lastError().message());
    return false;
  }
  return true;
}

}  // namespace vistrand::host
