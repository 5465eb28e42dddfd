#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// Event types that the socket component passes to its server object's Callback.
inline constexpr std::int16_t kSocketEventDataArrival = 201;   // one complete record, start to end
inline constexpr std::int16_t kSocketEventClientClosed = 202;  // an authenticated client went away

// The server object as the socket component calls it.
class SocketEventSink {
 public:
  virtual ~SocketEventSink() = default;
  virtual void Callback(std::int16_t iEventType, std::int16_t iEventID, const QString& sEventDescription) = 0;
  // The number of authenticated workstations changed (for the site watch).
  virtual void WorkstationsChanged(int /*connected*/) {}
  // The server object's ID, which names its DVR in the audit trail.
  virtual QString DvrId() const { return {}; }
};

}  // namespace vistrand
