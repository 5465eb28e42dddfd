#include "dvr/EventReports.h"

#include "dvr/DvrVocabulary.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/DateTimeText.h"
#include "foundation/FailureTrap.h"
#include "foundation/MsgBoxSafe.h"
#include "foundation/NumberText.h"
#include "foundation/Trace.h"
#include "foundation/watch/SiteWatch.h"

namespace vistrand {

using namespace response_cases;
using namespace dvr_vocabulary;

namespace {

const QString kAlarm = QStringLiteral("Alarm");
const QString kVideoLoss = QStringLiteral("VideoLoss");

// The report's channel as an index of sEventStartTime.
std::int16_t ChannelIndex(const frmDisplayTemplate& window) {
  const std::int16_t ch = ToInteger16(window.sEventChannel);
  if (ch < 0 || ch >= static_cast<int>(window.sEventStartTime[0].size()))
    Raise(QStringLiteral("Subscript out of range: channel ") + window.sEventChannel);
  return ch;
}

QDateTime ReportTime(const QString& text) {
  const auto when = ParseWallClockText(text);
  if (!when) Raise(QStringLiteral("Type mismatch: not a date-time: ") + text);
  return *when;
}

// "MM/DD/YYYY HH:mm:ss", the form the server object reads.
QString AlertTimeText(const QDateTime& when) {
  return QLocale::c().toString(when, QStringLiteral("MM/dd/yyyy HH:mm:ss"));
}

DisplayWindowParent& Parent(const frmDisplayTemplate& window) {
  if (!window.oParent) Raise(QStringLiteral("Object variable not set: oParent"));
  return *window.oParent;
}

}  // namespace

bool EventReports::Handle(frmDisplayTemplate& window, const ResponseElements& sResult,
                          const QString& sResponseOrg) {
  const bool carriesStatus = StoreElements(window, sResult, sResponseOrg);
  if (const qsizetype dash = window.sEventTimeStamp.indexOf(u'-'); dash >= 0)
    window.sEventTimeStamp[dash] = u' ';
  // Only a report that says what happened is acted on; the values kept from
  // an earlier report must not raise its alert a second time.
  if (!carriesStatus) return true;
  if (window.sEventType == kAlarm) {
    if (window.sEventStatus == QStringLiteral("Set"))
      Started(window, kAlarmKind, QStringLiteral(") , Case TagEvent Alarm, Set"));
    if (window.sEventStatus == QStringLiteral("Reset"))
      Ended(window, kAlarmKind, kAlertAlarmEnded, QStringLiteral(") , Case TagEvent Alarm, Reset"));
  } else if (window.sEventType == kVideoLoss) {
    if (window.sEventStatus == QStringLiteral("Detected"))
      Started(window, kVideoLossKind, QStringLiteral(") , Case TagEvent VideoLoss, Detected"));
    if (window.sEventStatus == QStringLiteral("Restored"))
      Ended(window, kVideoLossKind, kAlertVideoRestored,
            QStringLiteral(") , Case TagEvent VideoLoss, Restored"));
  }
  // Motion reports and other kinds tell the host nothing.
  return true;
}

bool EventReports::StoreElements(frmDisplayTemplate& window, const ResponseElements& sResult,
                                 const QString& sResponseOrg) {
  bool carriesStatus = false;
  const auto replace = [](QString& current, QString& last, const QString& value) {
    last = current;
    current = value;
  };
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString name = sResult.Name(k).toUpper();
    const QString& value = sResult.Value(k);
    if (name == TagMessage) {
      EventMessage(window, sResult, k, sResponseOrg);
    } else if (name == QStringLiteral("VS")) {
      replace(window.sEventVS, window.sEventVSLast, value);
    } else if (name == QStringLiteral("CHANNEL")) {
      replace(window.sEventChannel, window.sEventChannelLast, value);
    } else if (name == QStringLiteral("TYPE")) {
      replace(window.sEventType, window.sEventTypeLast, value);
    } else if (name == QStringLiteral("TIMESTAMP")) {
      window.sEventTimeStamp = value;
    } else if (name == QStringLiteral("STATUS")) {
      window.sEventStatus = value;
      carriesStatus = true;
    } else if (name == TagEvent || name == QStringLiteral("VIEW")) {
    } else {
      CaseElse(window, QStringLiteral("TagEvent"), sResult, k, sResponseOrg, QStringLiteral("P54"));
    }
  }
  return carriesStatus;
}

void EventReports::EventMessage(frmDisplayTemplate& window, const ResponseElements& sResult, int k,
                                const QString& sResponseOrg) {
  const QString& sMessage = sResult.Value(k);
  const QString message = sMessage.toUpper();
  if (message == TagPastEndOfStream) {
    TraceLine(window, TraceFields(QStringLiteral(") , TagEvent, TagPastEndOfStream"))(
                          u"blnDeviceFormCloseStep1", window.blnDeviceFormCloseStep1)(
                          u"blnDeviceFormCloseStep3", window.blnDeviceFormCloseStep3)
                          .text());
    window.SearchTerminateVideo();
  } else if (message == TagPastBeginningOfStream) {
    TraceLine(window, QStringLiteral(") ??? ERROR ###, Case TagEvent, TagPastBeginningOfStream"));
  } else if (message == TagUnableToFindServer) {
    TraceLine(window, QStringLiteral(") ??? ERROR ###, Case TagEvent, TagUnableToFindServer"));
    window.ConnectionFailedReset(QStringLiteral("TagUnableToFindServer"), sMessage, false);
    MsgBoxSafe(sMessage, kMsgBoxCritical, QStringLiteral("ERROR!"), window.DVRIP, window.DVRName);
  } else if (message == TagSucceeded) {
  } else {
    CaseElse(window, QStringLiteral("TagEvent, TagMessage"), sResult, k, sResponseOrg, QStringLiteral("P53"));
  }
}

void EventReports::Started(frmDisplayTemplate& window, int kind, const QString& caseText) {
  TraceLine(window, TraceFields(caseText)(u"sEventChannel", window.sEventChannel)(u"sEventTimeStamp",
                                                                                  window.sEventTimeStamp)
                        .text());
  const std::int16_t ch = ChannelIndex(window);
  const QString start = AlertTimeText(ReportTime(window.sEventTimeStamp));
  window.sEventStartTime[kind][ch] = window.sEventTimeStamp;
  Watch().DvrEventReported(window.ID, window.sEventType);
  Parent(window).GenerateAlert(ch, start, 0, window.sEventType, kAlertStarted, false);
}

void EventReports::Ended(frmDisplayTemplate& window, int kind, std::int32_t alertId,
                         const QString& caseText) {
  const std::int16_t ch = ChannelIndex(window);
  QString& startText = window.sEventStartTime[kind][ch];
  const QString startName = QStringLiteral("sEventStartTime(") + QString::number(kind) +
                            QStringLiteral(", ") + QString::number(ch) + u')';
  TraceLine(window, TraceFields(caseText)(u"sEventChannel", ch)(startName, startText)(u"sEventTimeStamp",
                                                                                      window.sEventTimeStamp)
                        .text());
  // Each end is paired with its own channel's start, whatever the report
  // before it was about; a repeated end finds no start and reports nothing.
  if (startText.isEmpty()) return;
  Watch().DvrEventReported(window.ID, window.sEventType);
  const QDateTime start = ReportTime(startText);
  const qint64 seconds = start.secsTo(ReportTime(window.sEventTimeStamp));
  if (seconds > INT16_MAX || seconds < INT16_MIN)
    Raise(QStringLiteral("Overflow: a duration of ") + QString::number(seconds) + QStringLiteral(" seconds"));
  Parent(window).GenerateAlert(ch, AlertTimeText(start), static_cast<std::int16_t>(seconds),
                               window.sEventType, alertId, true);
  startText.clear();
}

}  // namespace vistrand
