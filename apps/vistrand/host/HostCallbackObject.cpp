#include "host/HostCallbackObject.h"

#include "foundation/ControlCharacters.h"

namespace vistrand::host {

void HostCallbackObject::CallbackTarsen(std::int32_t lID, const QString& sData, QString& sData2) {
  log_->write(HostEvent{{},
                        QStringLiteral("callback"),
                        QStringLiteral("CallbackTarsen"),
                        {{QStringLiteral("lID"), lID},
                         {QStringLiteral("sData"), ShortSample(sData, kLoggedOutsideTextLimit)},
                         {QStringLiteral("sData2"), sData2}},
                        {},
                        serverId_});
  if (listener_) listener_(lID, sData, sData2);
}

}  // namespace vistrand::host
