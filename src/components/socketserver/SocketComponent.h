#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "com/ComObject.h"
#include "components/socketserver/SocketEventSink.h"

namespace vistrand {

inline const QString kSocketServerProgId = QStringLiteral("MorvaneWinSockServer.clsWinSockServer");

// The socket component as the server object calls it: late-bound, so every
// member that a concrete component does not offer raises a Failure.
class SocketComponent : public ComObject {
 public:
  virtual std::int16_t m_DVRCurrent() const;
  virtual void set_m_DVRCurrent(std::int16_t value);

  // Starts serving the workstations of server; their texts arrive through its Callback.
  virtual bool Connect(std::weak_ptr<SocketEventSink> server, const QString& sRemoteHost,
                       std::uint16_t ServerPort, const QString& dvrAddress, std::int32_t LogLevelMask,
                       bool blnDebugMode);
  virtual void CommandDone(std::int16_t Index, const QString& sReply);
  virtual void CurrentVideoFile(std::int16_t Index, const QString& sReply);
  virtual void SendCommand(const QString& text);
  virtual void DebugModeOnOff(bool blnDebugMode, std::int32_t DebugFlags);
  virtual void UpdateMainForm(const QString& text);
  virtual void DeviceFormClose();
  // Who a client is, for the service log's record of what it changed:
  // "client 3 at 127.0.0.1:40522 (shared secret)", the identity it authenticated as last.
  // Not late-bound: a component that knows no more says "client 3".
  virtual QString ClientIdentity(std::int16_t Index) const;
};

}  // namespace vistrand
