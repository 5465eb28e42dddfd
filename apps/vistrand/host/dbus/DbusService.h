#pragma once

#include <QDBusConnection>
#include <QString>
#include <memory>

namespace vistrand::host {

class DbusFactory;

// `vistrand dbus`: the factory object exported on a bus under the service's name.
class DbusService {
 public:
  // serviceName: the bus name to own (tests running side by side take names of their own).
  DbusService(QDBusConnection connection, const QString& keyFile = {}, QString serviceName = {});
  ~DbusService();

  // Exports the factory and takes the bus name; false (with why) when either fails.
  bool start(QString* why);
  DbusFactory& factory() { return *factory_; }

 private:
  QDBusConnection connection_;
  QString serviceName_;
  std::unique_ptr<DbusFactory> factory_;
};

}  // namespace vistrand::host
