#include "host/HostCallbackObject.h"

namespace vistrand::host {

void HostCallbackObject::CallbackTarsen(std::int32_t lID, const QString& sData, QString& sData2) {
  log_->write(HostEvent{
      {},
      QStringLiteral("callback"),
      QStringLiteral("CallbackTarsen"),
      {{QStringLiteral("lID"), lID}, {QStringLiteral("sData"), sData}, {QStringLiteral("sData2"), sData2}},
      {},
      serverId_});
  if (listener_) listener_(lID, sData, sData2);
}

}  // namespace vistrand::host
