#pragma once

#include <QString>
#include <cstdint>

#include "dvrprotocol/DvrRequest.h"

namespace vistrand {

// The DVR as its display window knows it, read when an alarm needs it.
struct AlarmDvrIdentity {
  QString ID;            // the window's identifier, printed in log lines
  QString sConnectedVS;  // the name under which the DVR accepted the connection
  QString DVRName;
  QString DVRIP;
  QString GlobalAddressID;  // the host's address of the DVR
  std::int32_t DVR_ID_DVR_Config = 0;
};

// What the generate-alarm queue needs of the display window that owns it.
class GenerateAlarmWindow {
 public:
  virtual ~GenerateAlarmWindow() = default;

  // The one way a request leaves the window.
  virtual void DataStream(const DvrRequest& sData) = 0;
  virtual AlarmDvrIdentity AlarmDvr() const = 0;
  // The DVR accepted the connection and it has not failed or closed since.
  virtual bool DvrConnected() const = 0;
  // The window's closing has begun (blnDeviceFormCloseStep1).
  virtual bool ClosingBegun() const = 0;
  // Sends the shared event record to the clients and the host through the
  // server object; raises a Failure when the window has no server object.
  virtual void SendEventRecord() = 0;
};

}  // namespace vistrand
