/*
 * Answers property reads and writes for a server object through Qt's meta-object data, so a
 * Q_PROPERTY added there is served without code here. Get and Set find the property with
 * PropertyIndex, while GetAll walks the whole list. Errors go out through the server object's
 * refuse, because that object holds the context of the current D-Bus call.
 */
#include "host/dbus/DbusPropertyAccess.h"

#include <QMetaProperty>

#include "foundation/ControlCharacters.h"
#include "host/dbus/DbusNames.h"
#include "host/dbus/DbusServerObject.h"

namespace vistrand::host {
namespace {

const QString kUnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
const QString kPropertyReadOnly = QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");

}  // namespace

// The server object is also the QObject parent and so owns this adaptor, which keeps the reference
// valid.
DbusPropertyAccess::DbusPropertyAccess(DbusServerObject* object)
    : QDBusAbstractAdaptor(object), object_(*object) {}

// An empty interface name is accepted and means the server object's interface.
int DbusPropertyAccess::PropertyIndex(const QString& interfaceName, const QString& propertyName) const {
  if (!interfaceName.isEmpty() && interfaceName != kDbusServerObjectInterface) {
    object_.refuse(QDBusError::UnknownInterface, QStringLiteral("No such interface: ") +
                                                     ShortSample(interfaceName, kDbusQuotedArgumentLimit));
    return -1;
  }
  const QMetaObject& meta = *object_.metaObject();
  const int index = meta.indexOfProperty(propertyName.toLatin1().constData());
  // One comparison rejects both a missing name (-1) and QObject's own properties, which come first
  // in the index. Comparing the full name again catches text altered by the Latin-1 conversion.
  if (index < QObject::staticMetaObject.propertyCount() || meta.property(index).name() != propertyName) {
    object_.refuse(kUnknownProperty, QStringLiteral("No such property: ") +
                                         ShortSample(propertyName, kDbusQuotedArgumentLimit));
    return -1;
  }
  return index;
}

QDBusVariant DbusPropertyAccess::Get(const QString& interfaceName, const QString& propertyName) {
  const int index = PropertyIndex(interfaceName, propertyName);
  // A placeholder only: PropertyIndex has already sent the error reply, which replaces the return
  // value.
  if (index < 0) return QDBusVariant(QString());
  return QDBusVariant(object_.metaObject()->property(index).read(&object_));
}

QVariantMap DbusPropertyAccess::GetAll(const QString& interfaceName) {
  QVariantMap all;
  if (!interfaceName.isEmpty() && interfaceName != kDbusServerObjectInterface) {
    object_.refuse(QDBusError::UnknownInterface, QStringLiteral("No such interface: ") +
                                                     ShortSample(interfaceName, kDbusQuotedArgumentLimit));
    return all;
  }
  const QMetaObject& meta = *object_.metaObject();
  // Starts after QObject's own properties, so objectName is not published.
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i)
    all.insert(QString::fromLatin1(meta.property(i).name()), meta.property(i).read(&object_));
  return all;
}

void DbusPropertyAccess::Set(const QString& interfaceName, const QString& propertyName,
                             const QDBusVariant& value) {
  // Checked before the lookup, so a foreign peer gets AccessDenied even for a name that does not
  // exist.
  if (!object_.admitsCaller()) return;
  const int index = PropertyIndex(interfaceName, propertyName);
  if (index < 0) return;
  QMetaProperty property = object_.metaObject()->property(index);
  if (!property.isWritable()) {
    object_.refuse(kPropertyReadOnly, QStringLiteral("%1 is read-only").arg(propertyName));
    return;
  }
  // The value must be of the property's own D-Bus type, as QtDBus would demand.
  const QVariant given = value.variant();
  // QMetaProperty::write would convert where it can. A 32-bit integer sent for ServerPort, a
  // ushort, is therefore refused here rather than narrowed.
  if (given.metaType() != property.metaType()) {
    object_.refuse(QDBusError::InvalidSignature,
                   QStringLiteral("%1 takes a value of type %2, not %3")
                       .arg(propertyName, QString::fromLatin1(property.typeName()),
                            QString::fromLatin1(given.typeName())));
    return;
  }
  if (!property.write(&object_, given))
    object_.refuse(QDBusError::Failed, QStringLiteral("%1 could not be written").arg(propertyName));
}

}  // namespace vistrand::host
