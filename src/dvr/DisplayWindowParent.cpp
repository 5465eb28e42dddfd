#include "dvr/DisplayWindowParent.h"

#include "com/LateBound.h"

namespace vistrand {
QString DisplayWindowParent::ID() { RaiseMemberNotOffered("ID"); }
bool DisplayWindowParent::Connected() { RaiseMemberNotOffered("Connected"); }
void DisplayWindowParent::SetConnected(bool) { RaiseMemberNotOffered("Connected"); }
bool DisplayWindowParent::ConnectedPlay() { RaiseMemberNotOffered("ConnectedPlay"); }
void DisplayWindowParent::SetConnectedPlay(bool) { RaiseMemberNotOffered("ConnectedPlay"); }
void DisplayWindowParent::CallBackForm(std::int32_t, const QString&, const QString&) {
  RaiseMemberNotOffered("CallBackForm");
}
void DisplayWindowParent::DisplayFormClose(const QString&) { RaiseMemberNotOffered("DisplayFormClose"); }
void DisplayWindowParent::LogOrvintaEvent(const QString&, std::int32_t, const QString&, const QString&) {
  RaiseMemberNotOffered("LogOrvintaEvent");
}
void DisplayWindowParent::IDVR_DVRSendEvent() { RaiseMemberNotOffered("IDVR_DVRSendEvent"); }
bool DisplayWindowParent::GenerateAlert(std::int16_t, const QString&, std::int16_t, const QString&,
                                        std::int32_t, bool) {
  RaiseMemberNotOffered("GenerateAlert");
}
bool DisplayWindowParent::GetVideoList(std::int16_t, std::int16_t, std::int32_t, const QString&,
                                       const QString&, const QString&) {
  RaiseMemberNotOffered("GetVideoList");
}
bool DisplayWindowParent::GetVideoRecorded(std::int16_t, std::int16_t, std::int32_t, const QString&,
                                           const QString&, const QString&) {
  RaiseMemberNotOffered("GetVideoRecorded");
}
bool DisplayWindowParent::GetAlarmList(std::int16_t, std::int16_t, const QString&, const QString&,
                                       const QString&, const QString&) {
  RaiseMemberNotOffered("GetAlarmList");
}

}  // namespace vistrand
