#include "foundation/HostObject.h"

#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {
[[noreturn]] void Unsupported(const char* member) {
  Raise(QStringLiteral("Object doesn't support this property or method: ") + QString::fromLatin1(member));
}
}  // namespace

void HostObject::IDVR_Callback(std::int16_t, std::int16_t, const QString&, std::int16_t) {
  Unsupported("IDVR_Callback");
}
QString HostObject::GetResourceString(std::int32_t) { Unsupported("GetResourceString"); }
QString HostObject::GRS(std::int32_t, const QString&, const QStringList&) { Unsupported("GRS"); }
QString HostObject::ConnectionString() { Unsupported("ConnectionString"); }
void HostObject::CallbackTarsen(std::int32_t, const QString&, QString&) { Unsupported("CallbackTarsen"); }
QVariant HostObject::Decrypt(const QString&) { Unsupported("Decrypt"); }

}  // namespace vistrand
