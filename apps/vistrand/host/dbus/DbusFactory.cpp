/*
 * Gives peers on D-Bus server objects of their own, each at its own path and owned by the bus name
 * that asked for it. CreateObject() builds, exports and records them in objects_, while
 * SetComponent() keeps one encryption object per peer and hands it to that peer's server objects.
 * The peer's name ties it together: it bounds the count, guards the release and is watched, so
 * that onPeerGone() can clear up. Objects of a peer that left move to retiring_, where a timer
 * frees them.
 */
#include "host/dbus/DbusFactory.h"

#include <QDBusMessage>
#include <algorithm>

#include "ServerObjectAdaptor.h"
#include "com/ComponentFactory.h"
#include "com/Decryption.h"
#include "dvr/DisplayWindows.h"
#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "host/dbus/DbusHostObject.h"
#include "host/dbus/DbusNames.h"
#include "host/dbus/DbusPropertyAccess.h"
#include "host/dbus/DbusServerObject.h"
#include "server/clsVistrand.h"

namespace vistrand::host {
namespace {

// How long a server object whose peer left may take to close its window.
constexpr qint64 kRetireBoundMs = 60000;

const QString kProcedure = QStringLiteral("Vistrand dbus, DbusFactory");

}  // namespace

DbusFactory::DbusFactory(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), connection_(connection) {
  peers_.setConnection(connection_);
  peers_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(&peers_, &QDBusServiceWatcher::serviceUnregistered, this, &DbusFactory::onPeerGone);
  connect(&retireTimer_, &QTimer::timeout, this, &DbusFactory::dropRetired);
}

DbusFactory::~DbusFactory() = default;

// Outside a D-Bus call the name is empty. Objects made that way have no peer to watch.
QString DbusFactory::caller() const { return calledFromDBus() ? message().service() : QString(); }

// Counted afresh from objects_, so there is no separate counter to keep in step with releases and
// departures.
int DbusFactory::objectsOf(const QString& peer) const {
  return static_cast<int>(
      std::count_if(objects_.cbegin(), objects_.cend(),
                    [&](const DbusServerObject* object) { return object->owner() == peer; }));
}

// Null means that the peer has set no component; callers pass it on as it is. Each call makes a
// new wrapper around the same remote path.
std::shared_ptr<HostObject> DbusFactory::encryptionOf(const QString& peer) const {
  const auto it = encryptionPaths_.constFind(peer);
  if (it == encryptionPaths_.constEnd()) return nullptr;
  return std::make_shared<DbusHostObject>(connection_, peer, *it);
}

QDBusObjectPath DbusFactory::CreateObject(const QString& progId) {
  if (progId != kServerObjectProgId) {
    sendErrorReply(kDbusUnknownProgIdError, QStringLiteral("ActiveX component can't create object: ") +
                                                ShortSample(progId, kDbusQuotedArgumentLimit));
    // Once an error reply is sent, Qt sends no normal reply for the call, so the empty path
    // returned here does not reach the peer.
    return {};
  }
  const QString owner = caller();
  // With objectsPerPeer_ at 4, a peer holding 3 gets a fourth, and one holding 4 is refused.
  if (const int held = objectsOf(owner); held >= objectsPerPeer_) {
    LogServiceFile(kProcedure + QStringLiteral(", CreateObject() ??? ERROR, ") + owner +
                   QStringLiteral(" holds ") + QString::number(held) +
                   QStringLiteral(" server objects, the most one peer may hold, refused"));
    sendErrorReply(QDBusError::LimitsExceeded,
                   QStringLiteral("At most %1 server objects per peer").arg(objectsPerPeer_));
    return {};
  }
  std::shared_ptr<clsVistrand> server;
  try {
    server = ComponentFactory::CreateAs<clsVistrand>(progId);
  } catch (const Failure& failure) {
    LogError(kProcedure + QStringLiteral(", CreateObject"), failure.description(), failure.line());
  }
  // Covers both ways to fail: a Failure, logged above, leaves the pointer null, and the factory
  // may also return null.
  if (!server) {
    sendErrorReply(QDBusError::Failed, QStringLiteral("Cannot create ") + progId);
    return {};
  }
  // A component set before this object existed is picked up here; later changes come through
  // SetComponent().
  server->SetEncryptionObject(encryptionOf(owner));
  // The number is used up even if the export fails. Paths are not reused, so a peer with an old
  // path cannot reach a newer object by mistake.
  const QString path = kDbusServerObjectPathPrefix + QString::number(nextNumber_++);
  auto* object = new DbusServerObject(connection_, owner, path, std::move(server), this);
  // Both helpers are in place before registerObject(), so the object is complete when the first
  // call can arrive.
  new ServerObjectAdaptor(object);
  new DbusPropertyAccess(object);
  if (!connection_.registerObject(path, object)) {
    // The object is not in objects_ yet, so deleting it is all there is to undo.
    delete object;
    sendErrorReply(QDBusError::Failed, QStringLiteral("Cannot export ") + path);
    return {};
  }
  objects_.insert(path, object);
  // One watch serves all objects of a peer, so the name is added once.
  if (!owner.isEmpty() && !peers_.watchedServices().contains(owner)) peers_.addWatchedService(owner);
  LogServiceFile(kProcedure + QStringLiteral(", CreateObject() ") + path + QStringLiteral(" for ") + owner);
  return QDBusObjectPath(path);
}

void DbusFactory::ReleaseObject(const QDBusObjectPath& object) {
  DbusServerObject* found = objects_.value(object.path());
  if (!found) {
    sendErrorReply(kDbusNoSuchObjectError, QStringLiteral("No server object at ") +
                                               ShortSample(object.path(), kDbusQuotedArgumentLimit));
    return;
  }
  if (calledFromDBus() && found->owner() != caller()) {
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("%1 belongs to another peer").arg(found->path()));
    return;
  }
  // The export and the map entry go before the delete, so neither the bus nor objects_ leads to a
  // freed object. The peer stays watched until it leaves.
  connection_.unregisterObject(object.path());
  objects_.remove(object.path());
  delete found;
}

void DbusFactory::SetComponent(const QString& progId, const QDBusObjectPath& object) {
  if (progId != kEncryptionProgId) {
    sendErrorReply(kDbusUnknownProgIdError,
                   QStringLiteral("Only %1 can be served by the host, not %2")
                       .arg(kEncryptionProgId, ShortSample(progId, kDbusQuotedArgumentLimit)));
    return;
  }
  // The component belongs to the peer that set it: it serves that peer's
  // server objects, those it has and those it creates, and nobody else's.
  const QString peer = caller();
  // The nothing path withdraws the component; encryptionOf() then yields null, and the loop below
  // takes it from the peer's existing objects as well.
  if (object.path() == kDbusNothingPath)
    encryptionPaths_.remove(peer);
  else
    encryptionPaths_.insert(peer, object);
  for (DbusServerObject* own : std::as_const(objects_))
    if (own->owner() == peer) own->server()->SetEncryptionObject(encryptionOf(peer));
  // A peer that has set a component but holds no object is watched too, or its entry would outlive
  // it.
  if (!peer.isEmpty() && !peers_.watchedServices().contains(peer)) peers_.addWatchedService(peer);
  LogServiceFile(kProcedure + QStringLiteral(", SetComponent() ") + progId + QStringLiteral(" of ") + peer +
                 QStringLiteral(" at ") + ShortSample(object.path(), kDbusQuotedArgumentLimit));
}

void DbusFactory::onPeerGone(const QString& peer) {
  peers_.removeWatchedService(peer);
  encryptionPaths_.remove(peer);
  for (auto it = objects_.begin(); it != objects_.end();) {
    DbusServerObject* object = it.value();
    if (object->owner() != peer) {
      ++it;
      continue;
    }
    // The log line and the unregistering use the iterator's key, so both come before the erase.
    LogServiceFile(kProcedure + QStringLiteral(", ") + peer + QStringLiteral(" left the bus; closing ") +
                   it.key());
    connection_.unregisterObject(it.key());
    it = objects_.erase(it);
    // Takes the object from the factory's children, which leaves the unique_ptr in retiring_ as
    // its one owner.
    object->setParent(nullptr);
    object->DeviceFormClose();
    retiring_.push_back({std::unique_ptr<DbusServerObject>(object), MonotonicMilliseconds()});
  }
  // A timer already running is left alone, so that further departures do not keep pushing back its
  // next tick.
  if (!retiring_.empty() && !retireTimer_.isActive()) retireTimer_.start(1000);
}

void DbusFactory::dropRetired() {
  const qint64 now = MonotonicMilliseconds();
  std::erase_if(retiring_, [now](const Retiring& r) {
    // An object goes when no window is found for its DVR any more, or when its time is up: one
    // retired at 5000 goes at the first tick after 65000. Erasing the entry deletes the object.
    const bool windowGone = !DisplayWindowAt(r.object->server()->m_DVRCurrent());
    return windowGone || now - r.since > kRetireBoundMs;
  });
  // The timer rests while there is nothing to retire; onPeerGone() starts it again.
  if (retiring_.empty()) retireTimer_.stop();
}

}  // namespace vistrand::host
