/*
 * Keeps each host alert as one value that tests can compare and print. GenerateAlert stores its
 * arguments in call order and answers true, so its caller sees the alert as accepted.
 */
#pragma once

#include <QString>
#include <vector>

#include "dvr/RecordingParent.h"

namespace vistrand::test {

// A recording server object that also takes the window's host alerts.
class AlertRecordingParent : public RecordingParent {
 public:
  struct Alert {
    std::int16_t camera;
    QString startTime;
    std::int16_t duration;
    QString alarmType;
    std::int32_t alertId;
    bool saveInDB;
    // Compares all the fields, so a test can check a whole list of alerts at once.
    bool operator==(const Alert&) const = default;
  };
  bool GenerateAlert(std::int16_t Camera, const QString& sStartTime, std::int16_t Duration,
                     const QString& sAlarmType, std::int32_t lAlertID, bool blnSaveInDB) override {
    alerts.push_back({Camera, sStartTime, Duration, sAlarmType, lAlertID, blnSaveInDB});
    return true;
  }
  std::vector<Alert> alerts;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of
// AlertRecordingParent.
inline void PrintTo(const AlertRecordingParent::Alert& a, std::ostream* out) {
  *out << '{' << a.camera << ", " << a.startTime.toStdString() << ", " << a.duration << ", "
       << a.alarmType.toStdString() << ", " << a.alertId << ", " << (a.saveInDB ? "save" : "no save") << '}';
}

}  // namespace vistrand::test
