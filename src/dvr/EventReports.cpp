/*
 * Turns a parsed EVENT report into host alerts; the class has no fields, so what must last between
 * reports lives in the display window. Handle first copies the elements into the window's sEvent
 * fields, then has Usable judge the report, and only then starts or ends an alarm or a video loss.
 * Because the window's fields outlive a report, the Carried flags go with them and tell fresh
 * values from old ones. A start and its end meet only through the text in sEventStartTime, which
 * Started writes and Ended measures from and clears.
 */
#include "dvr/EventReports.h"

#include <optional>

#include "dvr/DvrTable.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrprotocol/DvrVocabulary.h"
#include "foundation/ControlCharacters.h"
#include "foundation/DateTimeText.h"
#include "foundation/FailureTrap.h"
#include "foundation/MsgBoxSafe.h"
#include "foundation/NumberText.h"
#include "foundation/Trace.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand {

using namespace response_cases;
using namespace dvr_vocabulary;

namespace {

const QString kAlarm = QStringLiteral("Alarm");
const QString kVideoLoss = QStringLiteral("VideoLoss");

// The report's channel as an index of sEventStartTime.
std::int16_t ChannelIndex(const frmDisplayTemplate& window) {
  const std::int16_t ch = ToInteger16(window.sEventChannel);
  const int channels = static_cast<int>(window.sEventStartTime[0].size());
  // Usable has already passed the channel when Started or Ended comes here; the raise keeps a
  // caller that skipped that test from indexing outside the array.
  if (ch < 0 || ch >= channels)
    Raise(QStringLiteral("Subscript out of range: channel \"") + ShortSample(window.sEventChannel) + u'"' +
          QStringLiteral(" is not one of the DVR's channels 0 to ") + QString::number(channels - 1));
  return ch;
}

// True when the report's channel is one of the DVR's (the index ChannelIndex gives).
bool ChannelKnown(const frmDisplayTemplate& window) {
  const auto value = NumericValue(window.sEventChannel);
  const int channels = static_cast<int>(window.sEventStartTime[0].size());
  // The number is tested before the conversion, so that a text that is no number, or one far out
  // of range, gives false here. Fractions still get through, so the converted index is tested
  // again: with 16 channels, 15.7 passes this line and is refused below if it converts to 16.
  if (!value || *value <= -1 || *value >= channels) return false;
  const std::int16_t ch = ToInteger16(window.sEventChannel);
  return ch >= 0 && ch < channels;
}

// Reads back a start time that Started stored as text, so the format AlertDateTimeText writes must
// stay one that ParseWallClockText reads.
QDateTime ReportTime(const QString& text) {
  const auto when = ParseWallClockText(text);
  if (!when) Raise(QStringLiteral("Type mismatch: not a date-time: ") + ShortSample(text));
  return *when;
}

const QStringList kAlarmStatuses = {QStringLiteral("Set"), QStringLiteral("Reset")};
const QStringList kVideoLossStatuses = {QStringLiteral("Detected"), QStringLiteral("Restored")};
// Motion is listed so that its reports pass Usable without an error line, although Handle raises
// nothing for them.
const QStringList kMotionStatuses = {QStringLiteral("Detected"), QStringLiteral("Recovered")};

// The statuses each kind of report may carry; none for a kind this system does not know.
const QStringList* KnownStatuses(const QString& type) {
  // The comparison is exact, case included: a TYPE of "alarm" finds no list, and Usable refuses
  // the report.
  if (type == kAlarm) return &kAlarmStatuses;
  if (type == kVideoLoss) return &kVideoLossStatuses;
  if (type == QStringLiteral("Motion")) return &kMotionStatuses;
  return nullptr;
}

// The element's name in upper case; a DVR's names are already, and are then not copied.
QString UpperName(const QString& name) {
  // The first character that is a to z or outside ASCII decides for toUpper. StoreElements
  // compares the result with upper-case names, so "Channel" counts as CHANNEL.
  for (const QChar c : name)
    if (c.unicode() >= 128 || (c >= u'a' && c <= u'z')) return name.toUpper();
  return name;
}

QString Quoted(const QString& value) { return u'"' + ShortSample(value) + u'"'; }

}  // namespace

bool EventReports::Handle(frmDisplayTemplate& window, const ResponseElements& sResult,
                          const QString& sResponseOrg) {
  // This comes first because the steps below read the window's fields. It also carries out a
  // MESSAGE at once, whether or not the report then proves usable.
  const Carried carried = StoreElements(window, sResult, sResponseOrg);
  // Only the first dash is replaced, before ReportedTime parses the text: 2024/03/05-14:20:00
  // becomes 2024/03/05 14:20:00.
  if (const qsizetype dash = window.sEventTimeStamp.indexOf(u'-'); dash >= 0)
    window.sEventTimeStamp[dash] = u' ';
  // A message (PAST END OF STREAM and the like) reports no input. Only a report
  // that says itself what happened where is acted on: the values kept from an
  // earlier report must not raise an alert for it.
  if (carried.message && !carried.channel && !carried.type && !carried.status) return true;
  // A MESSAGE beside a CHANNEL, TYPE or STATUS is judged here too, as is a report with none of the
  // four. A refused report still counts as handled, hence true.
  if (!Usable(window, carried, sResponseOrg)) return true;
  // Usable has matched the status to the two its type may carry, so each else below stands for
  // exactly the other one.
  const QString& status = window.sEventStatus;
  if (window.sEventType == kAlarm) {
    // ReportedTime may log a line, so it is called only in the branches that need a time; a Motion
    // report without a TIMESTAMP logs nothing.
    const QDateTime when = ReportedTime(window, carried);
    if (status == QStringLiteral("Set"))
      Started(window, kAlarmKind, when, QStringLiteral(") , Case TagEvent Alarm, Set"));
    else
      Ended(window, kAlarmKind, kAlertAlarmEnded, when, QStringLiteral(") , Case TagEvent Alarm, Reset"));
  } else if (window.sEventType == kVideoLoss) {
    const QDateTime when = ReportedTime(window, carried);
    if (status == QStringLiteral("Detected"))
      Started(window, kVideoLossKind, when, QStringLiteral(") , Case TagEvent VideoLoss, Detected"));
    else
      Ended(window, kVideoLossKind, kAlertVideoRestored, when,
            QStringLiteral(") , Case TagEvent VideoLoss, Restored"));
  }
  // Motion reports tell the host nothing.
  return true;
}

bool EventReports::Usable(frmDisplayTemplate& window, const Carried& carried, const QString& sResponseOrg) {
  QStringList missing;
  if (!carried.channel) missing << QStringLiteral("CHANNEL");
  if (!carried.type) missing << QStringLiteral("TYPE");
  if (!carried.status) missing << QStringLiteral("STATUS");
  QString fault;
  // Type and status are judged only when all three elements came, as the window may otherwise hold
  // an earlier report's values. A report with STATUS alone gives "the report has no CHANNEL,
  // TYPE".
  if (!missing.isEmpty()) {
    fault = QStringLiteral("the report has no ") + missing.join(QStringLiteral(", "));
  } else {
    const QStringList* known = KnownStatuses(window.sEventType);
    if (!known) {
      fault = QStringLiteral("TYPE ") + Quoted(window.sEventType) + QStringLiteral(" is not known");
    } else if (!known->contains(window.sEventStatus)) {
      fault = QStringLiteral("STATUS ") + Quoted(window.sEventStatus) +
              QStringLiteral(" is not one of TYPE ") + window.sEventType;
    }
  }
  if (fault.isEmpty() && !ChannelKnown(window))
    fault = QStringLiteral("CHANNEL ") + Quoted(window.sEventChannel) +
            QStringLiteral(" is not one of the DVR's channels");
  if (fault.isEmpty()) return true;
  // DvrLine limits lines by kind, so the kind is a fixed text and the varying fault goes into the
  // line itself.
  DvrLine(window, QStringLiteral("reports that raise nothing"),
          QStringLiteral(") ??? ERROR, Case TagEvent, ") + fault +
              QStringLiteral(", nothing is raised, sResponseOrg=") +
              ShortSample(sResponseOrg, kLoggedOutsideTextLimit));
  return false;
}

QDateTime EventReports::ReportedTime(frmDisplayTemplate& window, const Carried& carried) {
  // Without the flag, a TIMESTAMP kept from an earlier report could date this one.
  if (carried.timeStamp) {
    if (const auto when = ParseWallClockText(window.sEventTimeStamp)) return *when;
  }
  const QDateTime received = window.ResponseReceiptTime();
  const QString why = carried.timeStamp ? QStringLiteral("TIMESTAMP ") + Quoted(window.sEventTimeStamp) +
                                              QStringLiteral(" is not a date")
                                        : QStringLiteral("the report has no TIMESTAMP");
  DvrLine(window, QStringLiteral("reports without a usable TIMESTAMP"),
          QStringLiteral(") ??? ERROR, Case TagEvent ") + window.sEventType + QStringLiteral(", ") +
              window.sEventStatus + QStringLiteral(", ") + why +
              QStringLiteral(", the time of receipt is used: ") + AlertDateTimeText(received));
  return received;
}

EventReports::Carried EventReports::StoreElements(frmDisplayTemplate& window, const ResponseElements& sResult,
                                                  const QString& sResponseOrg) {
  Carried carried;
  // The old value must be saved before it is overwritten: channel 3 followed by 5 leaves 3 in the
  // Last field and 5 in the current one.
  const auto replace = [](QString& current, QString& last, const QString& value) {
    last = current;
    current = value;
  };
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString name = UpperName(sResult.Name(k));
    const QString& value = sResult.Value(k);
    // An element without a value says nothing, as if it were not there.
    if (name == TagMessage) {
      carried.message = true;
      EventMessage(window, sResult, k, sResponseOrg);
    } else if (name == QStringLiteral("VS")) {
      replace(window.sEventVS, window.sEventVSLast, value);
    } else if (name == QStringLiteral("CHANNEL")) {
      replace(window.sEventChannel, window.sEventChannelLast, value);
      // The flag stays set once any CHANNEL had a value, while the window keeps the last one, even
      // an empty one.
      carried.channel = carried.channel || !value.isEmpty();
    } else if (name == QStringLiteral("TYPE")) {
      replace(window.sEventType, window.sEventTypeLast, value);
      carried.type = carried.type || !value.isEmpty();
    } else if (name == QStringLiteral("TIMESTAMP")) {
      window.sEventTimeStamp = value;
      carried.timeStamp = carried.timeStamp || !value.isEmpty();
    } else if (name == QStringLiteral("STATUS")) {
      window.sEventStatus = value;
      carried.status = carried.status || !value.isEmpty();
    } else if (name == TagEvent || name == QStringLiteral("VIEW")) {
    } else {
      // EVENT and VIEW are expected and have the empty branch above. Any other name is logged, and
      // the loop goes on, so an extra element does not stop the report.
      CaseElse(window, QStringLiteral("TagEvent"), sResult, k, sResponseOrg, QStringLiteral("P54"));
    }
  }
  return carried;
}

void EventReports::EventMessage(frmDisplayTemplate& window, const ResponseElements& sResult, int k,
                                const QString& sResponseOrg) {
  const QString& sMessage = sResult.Value(k);
  // The upper-case copy serves only the comparisons; the reset and the message box get the text as
  // the DVR wrote it.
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

void EventReports::Started(frmDisplayTemplate& window, int kind, const QDateTime& when,
                           const QString& caseText) {
  TraceLine(window, [&] {
    return TraceFields(caseText)(u"sEventChannel", window.sEventChannel)(u"sEventTimeStamp",
                                                                         window.sEventTimeStamp)
        .text();
  });
  const std::int16_t ch = ChannelIndex(window);
  const QString start = AlertDateTimeText(when);
  // A repeated start replaces the earlier one: starts at 10:00:00 and 10:00:20 with an end at
  // 10:01:00 give a length of 40 seconds. It is stored before the alert is generated, so the end
  // finds it even if that call raises.
  window.sEventStartTime[kind][ch] = start;
  WatchedDvrs().DvrEventReported(window.ID, window.sEventType);
  window.oParent.Held(u"oParent")->GenerateAlert(ch, start, 0, window.sEventType, kAlertStarted, false);
}

void EventReports::Ended(frmDisplayTemplate& window, int kind, std::int32_t alertId, const QDateTime& when,
                         const QString& caseText) {
  const std::int16_t ch = ChannelIndex(window);
  // A reference, so that the clear at the end empties the window's own slot.
  QString& startText = window.sEventStartTime[kind][ch];
  TraceLine(window, [&] {
    const QString startName = QStringLiteral("sEventStartTime(") + QString::number(kind) +
                              QStringLiteral(", ") + QString::number(ch) + u')';
    return TraceFields(caseText)(u"sEventChannel", ch)(startName, startText)(u"sEventTimeStamp",
                                                                             window.sEventTimeStamp)
        .text();
  });
  // Each end is paired with its own channel's start, whatever the report
  // before it was about; a repeated end finds no start and reports nothing.
  if (startText.isEmpty()) return;
  WatchedDvrs().DvrEventReported(window.ID, window.sEventType);
  const QDateTime start = ReportTime(startText);
  const qint64 seconds = start.secsTo(when);
  // The length is passed on in 16 bits, so more than 32767 seconds (9 h 6 min 7 s) raises here
  // instead of being changed by the cast below.
  if (seconds > INT16_MAX || seconds < INT16_MIN)
    Raise(QStringLiteral("Overflow: a duration of ") + QString::number(seconds) + QStringLiteral(" seconds"));
  window.oParent.Held(u"oParent")
      ->GenerateAlert(ch, AlertDateTimeText(start), static_cast<std::int16_t>(seconds), window.sEventType,
                      alertId, true);
  // Cleared only after the alert went out: if that call raises, the start remains for a repeated
  // end.
  startText.clear();
}

}  // namespace vistrand
