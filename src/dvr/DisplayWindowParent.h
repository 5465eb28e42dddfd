#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// The server object as its display window calls it: late-bound. Every member
// that an implementation does not offer raises a Failure, so the window's
// call lands in the window's failure path as a late-bound call would.
class DisplayWindowParent {
 public:
  virtual ~DisplayWindowParent() = default;

  virtual QString ID();

  // The DVR connection and the playback connection are up.
  virtual bool Connected();
  virtual void SetConnected(bool value);
  virtual bool ConnectedPlay();
  virtual void SetConnectedPlay(bool value);

  // Window notifications: lID 0 with "Form Opened", "Can Close Form" (sData2 =
  // the window's ID); lID 1 with every request sent and response received.
  virtual void CallBackForm(std::int32_t lID, const QString& sData, const QString& sData2);
  virtual void DisplayFormClose(const QString& localFormID);

  // Host events.
  virtual void LogOrvintaEvent(const QString& localParentID, std::int32_t localEventID,
                               const QString& sMessage, const QString& sDescription);
  virtual void IDVR_DVRSendEvent();
  virtual bool GenerateAlert(std::int16_t Camera, const QString& sStartTime, std::int16_t Duration,
                             const QString& sAlarmType, std::int32_t lAlertID, bool blnSaveInDB);

  // Grants of the DVR's recorded material, handed on by the window's queues.
  virtual bool GetVideoList(std::int16_t iIndex, std::int16_t Client, std::int32_t lCamera,
                            const QString& BeginTime, const QString& EndTime, const QString& Filename);
  virtual bool GetVideoRecorded(std::int16_t iIndex, std::int16_t Client, std::int32_t lCamera,
                                const QString& BeginTime, const QString& EndTime, const QString& Filename);
  virtual bool GetAlarmList(std::int16_t iIndex, std::int16_t Client, const QString& Camera,
                            const QString& BeginTime, const QString& EndTime, const QString& Filename);
};

}  // namespace vistrand
