// The display window's part in brokering the DVR's recorded material: its two
// queues hand one request at a time to the server object's grants.
#include "dvr/frmDisplayTemplate.h"
#include "foundation/FailureTrap.h"

namespace vistrand {
bool frmDisplayTemplate::QueueAlarmListCommand(std::int16_t iClient, const QString& BeginTime,
                                               const QString& EndTime, const QString& sFilename,
                                               const QString& sCamera) {
  return AlarmLists.QueueAlarmListCommand(iClient, BeginTime, EndTime, sFilename, sCamera);
}

bool frmDisplayTemplate::QueueRetrieveVideoCommand(std::int16_t iClient, std::int16_t iType,
                                                   std::int32_t lCamera, const QString& BeginTime,
                                                   const QString& EndTime, const QString& sFilename) {
  return RetrieveVideo.QueueRetrieveVideoCommand(iClient, iType, lCamera, BeginTime, EndTime, sFilename);
}

int frmDisplayTemplate::WithdrawRequestsOf(std::int16_t iClient) {
  return AlarmLists.WithdrawClient(iClient) + RetrieveVideo.WithdrawClient(iClient);
}

void frmDisplayTemplate::GrantAlarmList(std::int16_t iIndex, const AlarmListSlot& request) {
  oParent.Held(u"oParent")
      ->GetAlarmList(iIndex, request.Client, request.Camera, request.BeginTime, request.EndTime,
                     request.Filename);
}

void frmDisplayTemplate::GrantRecordedVideo(std::int16_t iIndex, const RetrieveVideoSlot& request) {
  oParent.Held(u"oParent")
      ->GetVideoRecorded(iIndex, request.Client, request.lCamera, request.BeginTime, request.EndTime,
                         request.Filename);
}

void frmDisplayTemplate::GrantVideoList(std::int16_t iIndex, const RetrieveVideoSlot& request) {
  oParent.Held(u"oParent")
      ->GetVideoList(iIndex, request.Client, request.lCamera, request.BeginTime, request.EndTime,
                     request.Filename);
}

}  // namespace vistrand
