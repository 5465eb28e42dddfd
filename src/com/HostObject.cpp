#include "com/HostObject.h"

#include "com/LateBound.h"

namespace vistrand {
void HostObject::IDVR_Callback(std::int16_t, std::int16_t, const QString&, std::int16_t) {
  RaiseMemberNotOffered("IDVR_Callback");
}
QString HostObject::GetResourceString(std::int32_t) { RaiseMemberNotOffered("GetResourceString"); }
QString HostObject::GRS(std::int32_t, const QString&, const QStringList&) { RaiseMemberNotOffered("GRS"); }
QString HostObject::ConnectionString() { RaiseMemberNotOffered("ConnectionString"); }
void HostObject::CallbackTarsen(std::int32_t, const QString&, QString&) {
  RaiseMemberNotOffered("CallbackTarsen");
}
QVariant HostObject::Decrypt(const QString&) { RaiseMemberNotOffered("Decrypt"); }

}  // namespace vistrand
