#pragma once

#include <functional>
#include <memory>

#include "com/HostObject.h"
#include "host/HostEventLog.h"

namespace vistrand::host {

// The host's callback object of one server object (its oParent): records
// every CallbackTarsen and tells the host's owner, which follows the closing
// handshake through it ("Can Close Form", "Form Closed").
class HostCallbackObject : public HostObject {
 public:
  using Listener = std::function<void(std::int32_t lID, const QString& sData, const QString& sData2)>;

  HostCallbackObject(std::shared_ptr<HostEventLog> log, QString serverId, Listener listener = {})
      : log_(std::move(log)), serverId_(std::move(serverId)), listener_(std::move(listener)) {}

  void CallbackTarsen(std::int32_t lID, const QString& sData, QString& sData2) override;

 private:
  std::shared_ptr<HostEventLog> log_;
  QString serverId_;
  Listener listener_;
};

}  // namespace vistrand::host
