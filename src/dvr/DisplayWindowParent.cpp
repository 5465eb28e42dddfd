#include "dvr/DisplayWindowParent.h"

#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {
[[noreturn]] void Unsupported(const char* member) {
  Raise(QStringLiteral("Object doesn't support this property or method: ") + QString::fromLatin1(member));
}
}  // namespace

QString DisplayWindowParent::ID() { Unsupported("ID"); }
bool DisplayWindowParent::Connected() { Unsupported("Connected"); }
void DisplayWindowParent::SetConnected(bool) { Unsupported("Connected"); }
bool DisplayWindowParent::ConnectedPlay() { Unsupported("ConnectedPlay"); }
void DisplayWindowParent::SetConnectedPlay(bool) { Unsupported("ConnectedPlay"); }
void DisplayWindowParent::CallBackForm(std::int32_t, const QString&, const QString&) {
  Unsupported("CallBackForm");
}
void DisplayWindowParent::DisplayFormClose(const QString&) { Unsupported("DisplayFormClose"); }
void DisplayWindowParent::LogOrvintaEvent(const QString&, std::int32_t, const QString&, const QString&) {
  Unsupported("LogOrvintaEvent");
}
void DisplayWindowParent::IDVR_DVRSendEvent() { Unsupported("IDVR_DVRSendEvent"); }
bool DisplayWindowParent::GenerateAlert(std::int16_t, const QString&, std::int16_t, const QString&,
                                        std::int32_t, bool) {
  Unsupported("GenerateAlert");
}
bool DisplayWindowParent::GetVideoList(std::int16_t, std::int16_t, std::int32_t, const QString&,
                                       const QString&, const QString&) {
  Unsupported("GetVideoList");
}
bool DisplayWindowParent::GetVideoRecorded(std::int16_t, std::int16_t, std::int32_t, const QString&,
                                           const QString&, const QString&) {
  Unsupported("GetVideoRecorded");
}
bool DisplayWindowParent::GetAlarmList(std::int16_t, std::int16_t, const QString&, const QString&,
                                       const QString&, const QString&) {
  Unsupported("GetAlarmList");
}

}  // namespace vistrand
