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

namespace vistrand::host {

class DbusServerObject;

// The service's factory object (docs/dbus/org.vistrand.Vistrand.Factory.xml):
// creates server objects by ProgID for the calling peer, exports each at a
// path of its own numbering, and closes and releases a peer's objects when
// the peer leaves the bus.
class DbusFactory : public QObject, protected QDBusContext {
  Q_OBJECT
 public:
  // keyFile: the service's own encryption key, put back by SetComponent with "/" (empty: the default key
  // file).
  DbusFactory(const QDBusConnection& connection, QString keyFile, QObject* parent = nullptr);
  ~DbusFactory() override;

  // The server objects on the bus, and those closing after their peer left.
  int objectCount() const { return static_cast<int>(objects_.size()); }
  int retiringCount() const { return static_cast<int>(retiring_.size()); }
  // The retiring objects' check: drops those whose window has unloaded, or
  // that have waited longer than the bound. The timer runs it every second.
  void dropRetired();

 public slots:
  QDBusObjectPath CreateObject(const QString& progId);
  void ReleaseObject(const QDBusObjectPath& object);
  void SetComponent(const QString& progId, const QDBusObjectPath& object);

 private:
  void onPeerGone(const QString& peer);
  QString caller() const;

  struct Retiring {
    std::unique_ptr<DbusServerObject> object;
    qint64 since = 0;
  };

  QDBusConnection connection_;
  QString keyFile_;
  QDBusServiceWatcher peers_;
  QHash<QString, DbusServerObject*> objects_;  // by path; owned through children of this
  std::vector<Retiring> retiring_;
  QTimer retireTimer_;
  int nextNumber_ = 1;
};

}  // namespace vistrand::host
