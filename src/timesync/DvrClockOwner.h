#pragma once

#include <QString>
#include <cstdint>

#include "timesync/TimeSyncSettings.h"

namespace vistrand {

// What the DVR clock synchronisation reads from, and does on, its server object.
class DvrClockOwner {
 public:
  virtual ~DvrClockOwner() = default;

  virtual QString ID() const = 0;
  virtual std::int16_t DVRCurrent() const = 0;  // m_DVRCurrent
  virtual QString DVRName() const = 0;
  virtual QString DVRIP() const = 0;
  // sIP(0) and iPortUnit(0); both raise a Failure while the per-camera tables are not filled.
  virtual QString FirstAddress() const = 0;
  virtual std::uint16_t FirstPortUnit() const = 0;
  // The settings on frmMain(m_DVRCurrent); raises a Failure when the window does not exist.
  virtual TimeSyncSettings WindowTimeSyncSettings() const = 0;

  virtual void SetCurrentDVR() = 0;
  virtual void SetTimeSyncInProcess(bool inProcess) = 0;  // blnTimeSyncInProcess
};

}  // namespace vistrand
