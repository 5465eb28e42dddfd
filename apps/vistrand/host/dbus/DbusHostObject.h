#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <memory>

#include "com/HostObject.h"

class HostObjectInterface;

namespace vistrand::host {

// A host's object that lives in the peer's process, called over D-Bus at the
// path the peer gave. Calls with a result wait for it (the event loop keeps
// running); IDVR_Callback and CallbackTarsen are sent without waiting, in
// order, and a failed one is logged when its error comes back.
class DbusHostObject : public HostObject {
 public:
  DbusHostObject(const QDBusConnection& connection, const QString& peer, const QDBusObjectPath& path);
  ~DbusHostObject() override;

  const QString& peer() const { return peer_; }
  const QDBusObjectPath& path() const { return path_; }

  void IDVR_Callback(std::int16_t eventType, std::int16_t eventId, const QString& text,
                     std::int16_t separatorCode) override;
  QString GetResourceString(std::int32_t id) override;
  QString GRS(std::int32_t id, const QString& text, const QStringList& furtherTexts) override;
  QString ConnectionString() override;
  void CallbackTarsen(std::int32_t lID, const QString& sData, QString& sData2) override;
  QVariant Decrypt(const QString& text) override;

 private:
  QString peer_;
  QDBusObjectPath path_;
  std::unique_ptr<HostObjectInterface> proxy_;
};

}  // namespace vistrand::host
