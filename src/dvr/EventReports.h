#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "dvr/ResponseCases.h"

namespace vistrand {

// The DVR's own EVENT reports. Alarm inputs and video loss become host alerts
// through the server object: one when they begin, and one with their length,
// stored as an alarm row, when they end. Each kind and channel keeps its own
// start time, so inputs in alarm at the same time are each reported.
class EventReports : public ResponseCases {
 public:
  static constexpr int kAlarmKind = 2;  // rows of sEventStartTime
  static constexpr int kVideoLossKind = 3;

  bool HandlesEvent() const override { return true; }
  bool Handle(frmDisplayTemplate& window, const ResponseElements& sResult,
              const QString& sResponseOrg) override;

 private:
  // Which of its own elements a report carried (the window keeps the values of earlier ones).
  struct Carried {
    bool message = false;
    bool channel = false;
    bool type = false;
    bool status = false;
    bool timeStamp = false;
  };
  static Carried StoreElements(frmDisplayTemplate& window, const ResponseElements& sResult,
                               const QString& sResponseOrg);
  static void EventMessage(frmDisplayTemplate& window, const ResponseElements& sResult, int k,
                           const QString& sResponseOrg);
  // True when the report says what happened and on which channel, in terms
  // this system knows; otherwise it says what is wrong in the main log.
  static bool Usable(frmDisplayTemplate& window, const Carried& carried, const QString& sResponseOrg);
  // The report's time: its TIMESTAMP, or the time of receipt (with a main-log
  // line) when it has none that reads as a date.
  static QDateTime ReportedTime(frmDisplayTemplate& window, const Carried& carried);
  // A start of this kind on the report's channel: stored, and told to the host.
  static void Started(frmDisplayTemplate& window, int kind, const QDateTime& when, const QString& caseText);
  // An end of this kind on the report's channel: told with its length and stored
  // when the channel holds a start of that kind, which is then cleared.
  static void Ended(frmDisplayTemplate& window, int kind, std::int32_t alertId, const QDateTime& when,
                    const QString& caseText);
};

}  // namespace vistrand
