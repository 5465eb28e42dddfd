#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "host/dbus/DbusNames.h"

namespace vistrand {
class HostObject;
}

namespace vistrand::host {

class DbusServerObject;

// The service's factory object (docs/dbus/org.vistrand.Vistrand.Factory.xml):
// creates server objects by ProgID for the calling peer, exports each at a
// path of its own numbering, and closes and releases a peer's objects when
// the peer leaves the bus.
class DbusFactory : public QObject, protected QDBusContext {
  Q_OBJECT
 public:
  explicit DbusFactory(const QDBusConnection& connection, QObject* parent = nullptr);
  ~DbusFactory() override;

  // The server objects on the bus, and those closing after their peer left.
  int objectCount() const { return static_cast<int>(objects_.size()); }
  int retiringCount() const { return static_cast<int>(retiring_.size()); }
  // The retiring objects' check: drops those whose window has unloaded, or
  // that have waited longer than the bound. The timer runs it every second.
  void dropRetired();
  // Server objects one peer may hold at once.
  void setObjectsPerPeer(int limit) { objectsPerPeer_ = limit; }

 public slots:
  QDBusObjectPath CreateObject(const QString& progId);
  void ReleaseObject(const QDBusObjectPath& object);
  void SetComponent(const QString& progId, const QDBusObjectPath& object);

 private:
  void onPeerGone(const QString& peer);
  QString caller() const;
  int objectsOf(const QString& peer) const;
  // The encryption object that peer named for its server objects; none: the service's own.
  std::shared_ptr<HostObject> encryptionOf(const QString& peer) const;

  struct Retiring {
    std::unique_ptr<DbusServerObject> object;
    qint64 since = 0;
  };

  QDBusConnection connection_;
  // The components a peer set through the factory: its own, serving only its server objects.
  QHash<QString, QDBusObjectPath> encryptionPaths_;
  int objectsPerPeer_ = kDbusObjectsPerPeer;
  QDBusServiceWatcher peers_;
  QHash<QString, DbusServerObject*> objects_;  // by path; owned through children of this
  std::vector<Retiring> retiring_;
  QTimer retireTimer_;
  int nextNumber_ = 1;
};

}  // namespace vistrand::host
