#include <algorithm>
#include <charconv>
#include <cmath>

#include "com/HostReferences.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Constants.h"
#include "foundation/ControlCharacters.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/LogSwitches.h"
#include "foundation/NumberText.h"
#include "foundation/Trace.h"
#include "server/CommandRecord.h"
#include "server/HostAddressText.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"
#include "server/clsVistrandText.h"
#include "timesync/TimeZoneConversion.h"
#include "watch/SiteWatch.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand {
namespace {

// The workstation command codes.
constexpr std::int16_t kConnect = 31;
constexpr std::int16_t kGenerateAlarm = 32;
constexpr std::int16_t kRetrieveVideoRecorded = 33;
constexpr std::int16_t kDebugModeOnOff = 34;
constexpr std::int16_t kGetAlarmList = 35;
constexpr std::int16_t kTimeZone = 36;
constexpr std::int16_t kCancelRetrieval = 37;
constexpr std::int16_t kResetParameters = 38;
constexpr std::int16_t kVersionQuery = 39;
constexpr std::int16_t kRecordRate = 40;
constexpr std::int16_t kPing = 41;
constexpr std::int16_t kDVRSendEvent = 44;
constexpr std::int16_t kRetrieveVideoDone = 47;
constexpr std::int16_t kGetVideoList = 50;

// What the host's extension object is told for a client's event.
constexpr std::int16_t kClientEventType = 205;
constexpr std::int16_t kClientEventId = 1;
constexpr std::int16_t kClientEventSeparator = 24;

const QString kSeparator = QString(QChar::fromLatin1(kFieldSeparator));

// The width of the camera name column of the alarm rows.
constexpr qsizetype kCameraNameLimit = 64;

QString Reply(std::int16_t code, bool ok) {
  // Every command ends here: the digits without the locale machinery, the text in one allocation.
  char text[16];
  char* end = std::to_chars(text, text + 8, code).ptr;
  *end++ = kFieldSeparator;
  *end++ = ok ? 'O' : 'N';
  *end++ = 'K';
  return QString::fromLatin1(text, end - text);
}

// The commands that change what the server object or its DVR does, each written to the service log.
bool ChangesSomething(std::int16_t code) {
  switch (code) {
    case kConnect:
    case kGenerateAlarm:
    case kDebugModeOnOff:
    case kTimeZone:
    case kResetParameters:
    case kRecordRate:
    case kDVRSendEvent:
      return true;
    default:
      return false;
  }
}

QStringList FieldsAfterCode(const CommandRecord& f) {
  QStringList fields;
  for (int k = 1; k <= f.HighestField() && k < f.TableColumns(); ++k) fields << f.Field(k);
  return fields;
}

}  // namespace

void clsVistrand::LogWorkstationChange(std::int16_t Index, const QString& what, const QStringList& fields) {
  const QString client =
      m_oSocket ? m_oSocket->ClientIdentity(Index) : QStringLiteral("client ") + QString::number(Index);
  LogServiceFile(TraceHead(u"Vistrand", u"ProcessDataArrival", m_ID) + QStringLiteral("workstation ") + what +
                 QStringLiteral(" from ") + client + QStringLiteral(": ") +
                 CaretEscaped(ShortSample(fields.join(u'|'), kQuotedMessageLimit)));
}

void clsVistrand::ProcessCommand(std::int16_t Index, std::int16_t code, const CommandRecord& f) {
  QString& sReply = ServerProcess().sReply;
  // Every command passes here: the texts of its traces are built only where they are written.
  const auto head = [this] { return TraceHead(u"Vistrand", u"ProcessDataArrival", m_ID); };
  const auto window = [this] {
    return QStringLiteral("frmMain(") + QString::number(m_DVRCurrentIndex) + u')';
  };
  bool ok = true;
  if (ChangesSomething(code))
    LogWorkstationChange(Index, QStringLiteral("command ") + QString::number(code), FieldsAfterCode(f));
  switch (code) {
    case kConnect:
      ok = ConnectToAddress(Index, f);
      break;
    case kGenerateAlarm:
      ok = QueueGenerateAlarm(Index, f);
      break;
    case kRetrieveVideoRecorded:
      Trace(kServerLevel, [&] {
        return head() + QStringLiteral("Case iRetrieveVideoRecorded, Index=") + QString::number(Index) +
               QStringLiteral(", ") + window() + QStringLiteral(", ") + f.Field(1) + QStringLiteral(", ") +
               f.Field(2) + QStringLiteral(", ") + f.Field(3) + QStringLiteral(", ") + f.Field(4);
      });
      ok = RequireWindow()->QueueRetrieveVideoCommand(Index, kRetrieveVideoRecorded, f.Int32(1), f.Field(2),
                                                      f.Field(3), f.Field(4));
      break;
    case kDebugModeOnOff:
      SwitchDebugMode(f);
      break;
    case kGetAlarmList:
      Trace(9,
            [&] { return head() + QStringLiteral("Case iGetAlarmList, Index=") + QString::number(Index); });
      // The record carries camera, begin, end and file name; the queue takes the camera last.
      ok = RequireWindow()->QueueAlarmListCommand(Index, f.Field(2), f.Field(3), f.Field(4), f.Field(1));
      break;
    case kTimeZone:
      if (StoreTargetTimeZoneIndex(f.Field(1))) TimeSyncTrigger();
      ok = false;
      break;
    case kCancelRetrieval:
      ok = WorkstationCancelRetrieval(Index, f.Int16(1));
      break;
    case kResetParameters:
      ResetAllParameters();
      ok = false;
      break;
    case kVersionQuery:
      sReply = Reply(code, true) + kSeparator + m_ClassName + u'\t' + m_Version + QStringLiteral("\r\n");
      return;
    case kRecordRate:
      ok = SetRecordRate(f.Int16(1), f.Int16(2));
      break;
    case kPing:
      break;
    case kDVRSendEvent:
      HandClientEventToHost(f);
      break;
    case kRetrieveVideoDone:
      Trace(kServerLevel, [&] {
        return head() + QStringLiteral("Case iRetrieveVideoDone, Index=") + QString::number(Index) +
               QStringLiteral(", Set ") + window() + QStringLiteral(".blnVideoRequestGranted = True;");
      });
      ok = WorkstationRetrieveVideoDone(Index);
      break;
    case kGetVideoList:
      Trace(kServerLevel, [&] {
        return head() + QStringLiteral("Case iGetVideoList, Index=") + QString::number(Index) +
               QStringLiteral(", 1=") + f.Field(1) + QStringLiteral(", 2=") + f.Field(2) +
               QStringLiteral(", 3=") + f.Field(3) + QStringLiteral(", 4=") + f.Field(4);
      });
      ok = RequireWindow()->QueueRetrieveVideoCommand(Index, kGetVideoList, f.Int32(1), f.Field(2),
                                                      f.Field(3), f.Field(4));
      break;
    default:
      // The reply names the client's own code: a reply left by another command
      // may belong to another client or another DVR. A client repeating it
      // cannot fill the main log.
      m_clientErrors.Write(head(), Index,
                           head() + QStringLiteral("??? ERROR, unknown command code=") +
                               QString::number(code) + QStringLiteral(", Index=") + QString::number(Index) +
                               u';');
      ok = false;
      break;
  }
  sReply = Reply(code, ok);
}

bool clsVistrand::QueueGenerateAlarm(std::int16_t Index, const CommandRecord& f) {
  const int n = f.HighestField();
  const QString head = TraceHead(u"Vistrand", u"ProcessDataArrival", m_ID);
  Trace(kServerLevel, [&] {
    return head + QStringLiteral("Case iGenerateAlarm, iSize=") + QString::number(n) +
           QStringLiteral(", Call frmMain(") + QString::number(m_DVRCurrentIndex) +
           QStringLiteral(").QueueGenerateAlarmCommand;");
  });
  // Fewer fields than camera, duration and name (or more than the command has) queue nothing.
  if (n < 3 || n > 7) return true;
  const auto window = RequireWindow();
  const QString camera = f.Field(1);
  const QString duration = f.Field(2);
  const QString cameraName = f.Field(3);
  // A duration beyond the 16-bit field is refused like any other the queue cannot time.
  if (const auto seconds = NumericValue(duration); seconds && std::nearbyint(*seconds) > 32767.0) {
    RefuseCommand(Index, u"iGenerateAlarm", QStringLiteral("the duration is too long"), duration);
    return false;
  }
  // A negative camera has no channel, and would stand in the camera's host address.
  if (const auto index = NumericValue(camera); index && std::nearbyint(*index) < 0.0) {
    RefuseCommand(Index, u"iGenerateAlarm", QStringLiteral("the camera is negative"), camera);
    return false;
  }
  if (cameraName.size() > kCameraNameLimit) {
    RefuseCommand(Index, u"iGenerateAlarm",
                  QStringLiteral("the camera name is longer than ") + QString::number(kCameraNameLimit) +
                      QStringLiteral(" characters"),
                  cameraName);
    return false;
  }
  const auto optional = [&](int k) { return k <= n ? f.Field(k) : QString(); };
  return window->QueueGenerateAlarmCommand(Index, f.Int16(1), f.Int16(2), cameraName, optional(4),
                                           optional(5), optional(6), optional(7));
}

bool clsVistrand::ConnectToAddress(std::int16_t Index, const CommandRecord& f) {
  // The address stands as DVRIP in every later event and reaches the DVR link.
  const QString address = f.Field(1);
  if (!IsHostNameOrAddress(address)) {
    RefuseCommand(Index, u"Connect", QStringLiteral("the address is not a host name or an IP address"),
                  address);
    return false;
  }
  return Connect(address, f.Field(2), f.Field(3));
}

bool clsVistrand::RefuseUnsafeRecord(std::int16_t Index, const CommandRecord& f) {
  for (int k = 0; k <= f.HighestField() && k < f.TableColumns(); ++k) {
    if (!HoldsControlCharacter(f.Bytes(k))) continue;
    const QString field = f.Field(k);
    Watch().recordsRefused.Add();
    const QString code = f.Field(0);
    const QString why = QStringLiteral("record refused, field ") + QString::number(k) +
                        QStringLiteral(" holds a control character, Index=") + QString::number(Index) +
                        QStringLiteral(", code=") + ShortSample(code, kQuotedFieldLimit) +
                        QStringLiteral(", field=") + ShortSample(field, kQuotedFieldLimit);
    // The reply names the record's code; a record whose code is no number is answered by nobody.
    const qsizetype digits =
        std::find_if(code.cbegin(), code.cend(), [](QChar c) { return !c.isDigit(); }) - code.cbegin();
    if (digits == 0 || digits > 5) Raise(why);
    const QString head = TraceHead(u"Vistrand", u"ProcessDataArrival", m_ID);
    m_clientErrors.Write(head, Index, head + QStringLiteral("??? ERROR, ") + why + u';');
    ServerProcess().sReply = code.left(digits) + kSeparator + QStringLiteral("NK");
    return true;
  }
  return false;
}

void clsVistrand::RefuseCommand(std::int16_t Index, QStringView command, const QString& why,
                                const QString& value) {
  const QString head = TraceHead(u"Vistrand", u"ProcessDataArrival", m_ID);
  m_clientErrors.Write(head, Index,
                       head + QStringLiteral("??? ERROR, Case ") + command.toString() + QStringLiteral(", ") +
                           why + QStringLiteral(", refused, Index=") + QString::number(Index) +
                           QStringLiteral(", value=") + ShortSample(value, kQuotedFieldLimit) + u';');
}

void clsVistrand::SwitchDebugMode(const CommandRecord& f) {
  LogSwitches& switches = Switches();
  const auto window = RequireWindow();
  if (f.Field(1) != QStringLiteral("0")) {
    switches.blnDebugMode = true;
    if (f.TableColumns() > 2 && !f.Field(2).isEmpty()) switches.DebugFlags = f.Int32(2);
    if ((switches.DebugFlags & kDebugFlagShowWindow) == 0) window->HideForm();
  } else {
    switches.blnDebugMode = false;
    window->HideForm();
  }
  if (!m_oSocket) Raise(QStringLiteral("Object variable not set: oSocket"));
  m_oSocket->DebugModeOnOff(switches.blnDebugMode, switches.DebugFlags);
}

void clsVistrand::HandClientEventToHost(const CommandRecord& f) {
  DvrEventRecord& event = UDTDVREvent();
  event.EventID = f.Int32(1);
  QString* const texts[] = {&event.DataTime, &event.Address,  &event.DVRName,  &event.DVRIP,
                            &event.Text,     &event.Duration, &event.UserName, &event.WorkstationName,
                            &event.Extra1,   &event.Extra2,   &event.Extra3,   &event.Extra4};
  for (int k = 0; k < 12; ++k) *texts[k] = f.Field(k + 2);
  QString sTemp(QChar::fromLatin1(kRecordStart));
  for (int k = 1; k <= 13; ++k) sTemp += (k > 1 ? kSeparator : QString()) + f.Field(k);
  sTemp += QChar::fromLatin1(kRecordEnd);
  Trace(kServerLevel, [&] {
    return TraceHead(u"Vistrand", u"ProcessDataArrival", m_ID) +
           QStringLiteral("Case iDVRSendEvent, sTemp=") + sTemp;
  });
  const auto extension = Host().oExt;
  if (!extension) Raise(QStringLiteral("Object variable not set: oExt"));
  extension->IDVR_Callback(kClientEventType, kClientEventId, sTemp, kClientEventSeparator);
}

}  // namespace vistrand
