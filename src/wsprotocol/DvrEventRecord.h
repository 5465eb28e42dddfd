#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vistrand {

// The host event numbers (EventID), each defined here only.
inline constexpr std::int32_t kAlertAlarmEnded = 10312;          // an alarm input reset
inline constexpr std::int32_t kEventConnectionFailed = 10316;    // the DVR cannot be reached
inline constexpr std::int32_t kEventOperatorAlarm = 10317;       // an alarm asked for by a named operator
inline constexpr std::int32_t kEventGeneratedAlarm = 10318;      // an alarm asked for by the host
inline constexpr std::int32_t kEventNoDvrLogin = 10320;          // no free DVR login for the DVR
inline constexpr std::int32_t kEventConnectionAccepted = 10322;  // linked and logged in
inline constexpr std::int32_t kAlertVideoRestored = 10324;       // video loss restored
inline constexpr std::int32_t kAlertStarted = 10334;             // alarm set, video loss detected

// The event record sent to the workstations and the host. One process-wide
// record, filled and sent within the same call. Whoever fills it starts from
// an empty record (NewDvrEvent), so that no field of an earlier event, such as
// a client's Extra texts of a command 44, rides along on the next.
struct DvrEventRecord {
  std::int32_t EventID = 0;
  QString DataTime;  // "YYYY/MM/DD hh:mm:ss"
  QString Address;
  QString DVRName;
  QString DVRIP;
  QString Text;
  QString Duration;
  QString UserName;
  QString WorkstationName;
  QString Extra1;
  QString Extra2;
  QString Extra3;
  QString Extra4;
};

DvrEventRecord& UDTDVREvent();

// The process-wide record started afresh with the fields every event carries;
// the caller adds the rest.
DvrEventRecord& NewDvrEvent(std::int32_t eventId, const QDateTime& at, const QString& address,
                            const QString& dvrName, const QString& dvrIP);

// Start character, "44", the thirteen fields each preceded by the separator,
// end character; 8-bit text (Latin-1) as the workstations read it.
QByteArray EventRecordText(const DvrEventRecord& record);

}  // namespace vistrand
