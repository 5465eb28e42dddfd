/*
 * Gives the late-bound members their default behaviour: each raises a failure carrying its own
 * name, so a concrete component overrides those it offers and the rest report themselves when
 * called. ClientIdentity is the exception and answers from the index alone.
 */
#include "components/socketserver/SocketComponent.h"

#include "com/LateBound.h"

namespace vistrand {
QString SocketComponent::ClientIdentity(std::int16_t Index) const {
  return QStringLiteral("client ") + QString::number(Index);
}

// RaiseMemberNotOffered does not come back, which is why members with a result have no return
// statement.
std::int16_t SocketComponent::m_DVRCurrent() const { RaiseMemberNotOffered("m_DVRCurrent"); }
void SocketComponent::set_m_DVRCurrent(std::int16_t) { RaiseMemberNotOffered("m_DVRCurrent"); }
bool SocketComponent::Connect(std::weak_ptr<SocketEventSink>, const QString&, std::uint16_t, const QString&,
                              std::int32_t, bool) {
  RaiseMemberNotOffered("Connect");
}
void SocketComponent::CommandDone(std::int16_t, const QString&) { RaiseMemberNotOffered("CommandDone"); }
void SocketComponent::CurrentVideoFile(std::int16_t, const QString&) {
  RaiseMemberNotOffered("CurrentVideoFile");
}
void SocketComponent::SendCommand(const QString&) { RaiseMemberNotOffered("SendCommand"); }
void SocketComponent::DebugModeOnOff(bool, std::int32_t) { RaiseMemberNotOffered("DebugModeOnOff"); }
void SocketComponent::UpdateMainForm(const QString&) { RaiseMemberNotOffered("UpdateMainForm"); }
void SocketComponent::DeviceFormClose() { RaiseMemberNotOffered("DeviceFormClose"); }

}  // namespace vistrand
