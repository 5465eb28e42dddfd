#include "host/dbus/DbusFactory.h"

#include <QDBusMessage>

#include "ServerObjectAdaptor.h"
#include "components/encryption/EncryptionObject.h"
#include "components/encryption/KeyFile.h"
#include "dvr/DisplayWindows.h"
#include "foundation/Clock.h"
#include "foundation/ComponentFactory.h"
#include "foundation/Decryption.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "host/dbus/DbusHostObject.h"
#include "host/dbus/DbusNames.h"
#include "host/dbus/DbusServerObject.h"
#include "server/clsVistrand.h"

namespace vistrand::host {
namespace {

// How long a server object whose peer left may take to close its window.
constexpr qint64 kRetireBoundMs = 60000;

const QString kProcedure = QStringLiteral("Vistrand dbus, DbusFactory");

}  // namespace

DbusFactory::DbusFactory(const QDBusConnection& connection, QString keyFile, QObject* parent)
    : QObject(parent), connection_(connection), keyFile_(std::move(keyFile)) {
  peers_.setConnection(connection_);
  peers_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(&peers_, &QDBusServiceWatcher::serviceUnregistered, this, &DbusFactory::onPeerGone);
  connect(&retireTimer_, &QTimer::timeout, this, &DbusFactory::dropRetired);
}

DbusFactory::~DbusFactory() = default;

QString DbusFactory::caller() const { return calledFromDBus() ? message().service() : QString(); }

QDBusObjectPath DbusFactory::CreateObject(const QString& progId) {
  if (progId != kServerObjectProgId) {
    sendErrorReply(kDbusUnknownProgIdError,
                   QStringLiteral("ActiveX component can't create object: ") + progId);
    return {};
  }
  std::shared_ptr<clsVistrand> server;
  try {
    server = ComponentFactory::CreateAs<clsVistrand>(progId);
  } catch (const Failure& failure) {
    LogError(kProcedure + QStringLiteral(", CreateObject"), failure.description(), failure.line());
  }
  if (!server) {
    sendErrorReply(QDBusError::Failed, QStringLiteral("Cannot create ") + progId);
    return {};
  }
  const QString owner = caller();
  const QString path = kDbusServerObjectPathPrefix + QString::number(nextNumber_++);
  auto* object = new DbusServerObject(connection_, owner, path, std::move(server), this);
  new ServerObjectAdaptor(object);
  if (!connection_.registerObject(path, object)) {
    delete object;
    sendErrorReply(QDBusError::Failed, QStringLiteral("Cannot export ") + path);
    return {};
  }
  objects_.insert(path, object);
  if (!owner.isEmpty() && !peers_.watchedServices().contains(owner)) peers_.addWatchedService(owner);
  LogServiceFile(kProcedure + QStringLiteral(", CreateObject() ") + path + QStringLiteral(" for ") + owner);
  return QDBusObjectPath(path);
}

void DbusFactory::ReleaseObject(const QDBusObjectPath& object) {
  DbusServerObject* found = objects_.value(object.path());
  if (!found) {
    sendErrorReply(kDbusNoSuchObjectError, QStringLiteral("No server object at ") + object.path());
    return;
  }
  if (calledFromDBus() && found->owner() != caller()) {
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("%1 belongs to another peer").arg(object.path()));
    return;
  }
  connection_.unregisterObject(object.path());
  objects_.remove(object.path());
  delete found;
}

void DbusFactory::SetComponent(const QString& progId, const QDBusObjectPath& object) {
  if (progId != kEncryptionProgId) {
    sendErrorReply(kDbusUnknownProgIdError,
                   QStringLiteral("Only %1 can be served by the host").arg(kEncryptionProgId));
    return;
  }
  if (object.path() == kDbusNothingPath) {
    EncryptionObject::Register(keyFile_.isEmpty() ? KeyFile::DefaultPath() : keyFile_);
    return;
  }
  // The encryption object is process-wide, as the last host to name one decides.
  const QDBusConnection connection = connection_;
  const QString peer = caller();
  ComponentFactory::Register(kEncryptionProgId, [connection, peer, object] {
    return std::make_shared<DbusHostObject>(connection, peer, object);
  });
}

void DbusFactory::onPeerGone(const QString& peer) {
  peers_.removeWatchedService(peer);
  for (auto it = objects_.begin(); it != objects_.end();) {
    DbusServerObject* object = it.value();
    if (object->owner() != peer) {
      ++it;
      continue;
    }
    LogServiceFile(kProcedure + QStringLiteral(", ") + peer + QStringLiteral(" left the bus; closing ") +
                   it.key());
    connection_.unregisterObject(it.key());
    it = objects_.erase(it);
    object->setParent(nullptr);
    object->DeviceFormClose();
    retiring_.push_back({std::unique_ptr<DbusServerObject>(object), MonotonicMilliseconds()});
  }
  if (!retiring_.empty() && !retireTimer_.isActive()) retireTimer_.start(1000);
}

void DbusFactory::dropRetired() {
  const qint64 now = MonotonicMilliseconds();
  std::erase_if(retiring_, [now](const Retiring& r) {
    const bool windowGone = !DisplayWindowAt(r.object->server()->m_DVRCurrent());
    return windowGone || now - r.since > kRetireBoundMs;
  });
  if (retiring_.empty()) retireTimer_.stop();
}

}  // namespace vistrand::host
