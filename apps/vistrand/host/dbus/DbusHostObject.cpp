/*
 * Presents an object in the peer's process as an ordinary HostObject by sending each call through
 * a D-Bus proxy. Calls that need a result pass the pending call to AwaitReply and reduce its reply
 * to text with FirstText, so they can raise a Failure. The two callbacks go through LogIfFails
 * instead, which returns at once.
 */
#include "host/dbus/DbusHostObject.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include "HostObjectInterface.h"
#include "foundation/Log.h"
#include "host/dbus/DbusNames.h"
#include "host/dbus/DbusReplyWait.h"

namespace vistrand::host {
namespace {

// A reply without arguments gives an invalid QVariant, which becomes an empty string.
// Properties.Get wraps its result in a D-Bus variant, so that layer is removed before the
// conversion to text.
QString FirstText(const QDBusMessage& reply) {
  const QVariant value = reply.arguments().value(0);
  if (value.canConvert<QDBusVariant>()) return value.value<QDBusVariant>().variant().toString();
  return value.toString();
}

// A call sent without waiting: its failure is logged once it is known.
void LogIfFails(const QDBusPendingCall& call, const QString& member, const QString& peer) {
  // Owned by the application object, so a call still unanswered when the
  // program ends goes with it.
  auto* watcher = new QDBusPendingCallWatcher(call, QCoreApplication::instance());
  // The captures are copies because this runs after LogIfFails has returned.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, member, peer] {
    if (watcher->isError()) {
      LogError(QStringLiteral("Vistrand dbus, ") + member,
               peer + QStringLiteral(": ") + watcher->error().name() + QStringLiteral(": ") +
                   watcher->error().message(),
               0);
    }
    // Deletion waits for the event loop, since the watcher is still emitting its signal here.
    watcher->deleteLater();
  });
}

}  // namespace

DbusHostObject::DbusHostObject(const QDBusConnection& connection, const QString& peer,
                               const QDBusObjectPath& path)
    : peer_(peer), path_(path), proxy_(std::make_unique<HostObjectInterface>(peer, path.path(), connection)) {
  // Gives the proxy's own calls the same limit that AwaitReply uses, instead of the QtDBus
  // default.
  proxy_->setTimeout(kDbusHostCallTimeoutMs);
}

// Defined here because unique_ptr needs the complete HostObjectInterface type to destroy it.
DbusHostObject::~DbusHostObject() = default;

void DbusHostObject::IDVR_Callback(std::int16_t eventType, std::int16_t eventId, const QString& text,
                                   std::int16_t separatorCode) {
  LogIfFails(proxy_->IDVR_Callback(eventType, eventId, text, separatorCode), QStringLiteral("IDVR_Callback"),
             peer_);
}

QString DbusHostObject::GetResourceString(std::int32_t id) {
  return FirstText(AwaitReply(proxy_->GetResourceString(id), kDbusHostCallTimeoutMs));
}

QString DbusHostObject::GRS(std::int32_t id, const QString& text, const QStringList& furtherTexts) {
  return FirstText(AwaitReply(proxy_->GRS(id, text, furtherTexts), kDbusHostCallTimeoutMs));
}

QString DbusHostObject::ConnectionString() {
  // Read with the standard Properties interface, waiting as for any other call.
  QDBusMessage get = QDBusMessage::createMethodCall(
      peer_, path_.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QString::fromLatin1(HostObjectInterface::staticInterfaceName())
      << QStringLiteral("ConnectionString");
  return FirstText(
      AwaitReply(proxy_->connection().asyncCall(get, kDbusHostCallTimeoutMs), kDbusHostCallTimeoutMs));
}

void DbusHostObject::CallbackTarsen(std::int32_t lID, const QString& sData, QString& sData2) {
  LogIfFails(proxy_->CallbackTarsen(lID, sData, sData2), QStringLiteral("CallbackTarsen"), peer_);
}

// The result holds a string even for an empty reply, so it is a valid QVariant in that case too.
QVariant DbusHostObject::Decrypt(const QString& text) {
  return FirstText(AwaitReply(proxy_->Decrypt(text), kDbusHostCallTimeoutMs));
}

}  // namespace vistrand::host
