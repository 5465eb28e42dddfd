#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QVariantMap>

namespace vistrand::host {

class DbusServerObject;

// The standard properties interface of a server object, served by us rather
// than by QtDBus: QtDBus writes a property without saying who asked, and only
// the peer that created a server object may set its properties. Reads are
// open to every peer, as they were.
class DbusPropertyAccess : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
  // QtDBus describes this standard interface itself; a blank keeps it from being described twice.
  Q_CLASSINFO("D-Bus Introspection", " ")

 public:
  explicit DbusPropertyAccess(DbusServerObject* object);

 public slots:
  QDBusVariant Get(const QString& interfaceName, const QString& propertyName);
  QVariantMap GetAll(const QString& interfaceName);
  void Set(const QString& interfaceName, const QString& propertyName, const QDBusVariant& value);

 private:
  // The property of the server object's interface by that name; -1 (the caller told why) when there is none.
  int PropertyIndex(const QString& interfaceName, const QString& propertyName) const;
  DbusServerObject& object_;
};

}  // namespace vistrand::host
