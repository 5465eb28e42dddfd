#include "components/socketserver/SocketComponent.h"

#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {
[[noreturn]] void Unsupported(const char* member) {
  Raise(QStringLiteral("Object doesn't support this property or method: ") + QString::fromLatin1(member));
}
}  // namespace

std::int16_t SocketComponent::m_DVRCurrent() const { Unsupported("m_DVRCurrent"); }
void SocketComponent::set_m_DVRCurrent(std::int16_t) { Unsupported("m_DVRCurrent"); }
bool SocketComponent::Connect(std::weak_ptr<SocketEventSink>, const QString&, std::uint16_t, const QString&,
                              std::int32_t, bool) {
  Unsupported("Connect");
}
void SocketComponent::CommandDone(std::int16_t, const QString&) { Unsupported("CommandDone"); }
void SocketComponent::CurrentVideoFile(std::int16_t, const QString&) { Unsupported("CurrentVideoFile"); }
void SocketComponent::SendCommand(const QString&) { Unsupported("SendCommand"); }
void SocketComponent::DebugModeOnOff(bool, std::int32_t) { Unsupported("DebugModeOnOff"); }
void SocketComponent::UpdateMainForm(const QString&) { Unsupported("UpdateMainForm"); }
void SocketComponent::DeviceFormClose() { Unsupported("DeviceFormClose"); }

}  // namespace vistrand
