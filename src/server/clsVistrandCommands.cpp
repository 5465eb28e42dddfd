#include "dvr/frmDisplayTemplate.h"
#include "foundation/Constants.h"
#include "foundation/DvrEventRecord.h"
#include "foundation/FailureTrap.h"
#include "foundation/NumberText.h"
#include "foundation/TokenParser.h"
#include "foundation/Trace.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"
#include "server/clsVistrandText.h"

namespace vistrand {
namespace {
constexpr std::int16_t kRetrieveVideoRecorded = 33;
constexpr std::int16_t kGetAlarmList = 35;
constexpr std::int16_t kCancelRetrieval = 37;
constexpr std::int16_t kVersionQuery = 39;
constexpr std::int16_t kPing = 41;
constexpr std::int16_t kRetrieveVideoDone = 47;
constexpr std::int16_t kGetVideoList = 50;

// Field i of a command record; a missing one fails the record.
QString Field(const std::vector<QByteArray>& fields, std::size_t i) {
  if (i >= fields.size()) Raise(QStringLiteral("Subscript out of range"));
  return QString::fromLatin1(fields[i]);
}
}  // namespace

void clsVistrand::Callback(std::int16_t iEventType, std::int16_t iEventID, const QString& sEventDescription) {
  Guard(QStringLiteral("Vistrand, Callback"), [&] {
    SetCurrentDVR();
    Trace(kServerLevel, [&] {
      return QStringLiteral("Vistrand, Callback() iEventType=") + QString::number(iEventType) +
             QStringLiteral(", iEventID=") + QString::number(iEventID) +
             QStringLiteral(", sEventDescription=") + sEventDescription;
    });
    if (iEventType == kSocketEventDataArrival) ProcessDataArrival(iEventID, sEventDescription);
    if (iEventType == kSocketEventClientClosed) WorkstationClosed(iEventID);
  });
}

void clsVistrand::ProcessDataArrival(std::int16_t Index, const QString& sData) {
  Guard(QStringLiteral("Vistrand, ProcessDataArrival"), [&] {
    const QString head = TraceHead(u"Vistrand", u"ProcessDataArrival", m_ID);
    Trace(kServerLevel, [&] {
      return head + QStringLiteral("Index=") + QString::number(Index) + QStringLiteral(", sData=") + sData;
    });
    ShowMessage(QStringLiteral("ProcessDataArrival(") + m_ID + QStringLiteral(") Index=") +
                QString::number(Index) + QStringLiteral(", sData=") + sData);
    SetCurrentDVR();
    TokenTable sDataBack;
    if (!ProcessToken(sData.toLatin1(), QByteArrayView(&kRecordStart, 1), QByteArrayView(&kRecordEnd, 1),
                      QByteArrayView(&kFieldSeparator, 1), sDataBack, false)) {
      LogAlwaysEventFile(head + QStringLiteral("??? ERROR, Unknown command=") + sData +
                         QStringLiteral("---"));
      return;
    }
    for (const auto& record : sDataBack) {
      ProcessCommand(Index, ToInteger16(QString::fromLatin1(record.at(0))), record);
      if (!m_oSocket) Raise(QStringLiteral("Object variable not set: oSocket"));
      m_oSocket->CommandDone(Index, ServerProcess().sReply);
    }
  });
}

void clsVistrand::ProcessCommand(std::int16_t Index, std::int16_t code,
                                 const std::vector<QByteArray>& fields) {
  QString& sReply = ServerProcess().sReply;
  const QString separator(QChar::fromLatin1(kFieldSeparator));
  const QString ok = QString::number(code) + separator + QStringLiteral("OK");
  const QString nk = QString::number(code) + separator + QStringLiteral("NK");
  const QString head = TraceHead(u"Vistrand", u"ProcessDataArrival", m_ID);
  const QString window = QStringLiteral("frmMain(") + QString::number(m_DVRCurrentIndex) + u')';
  switch (code) {
    case kRetrieveVideoRecorded:
    case kGetVideoList: {
      const QString f1 = Field(fields, 1), f2 = Field(fields, 2), f3 = Field(fields, 3),
                    f4 = Field(fields, 4);
      Trace(kServerLevel, [&] {
        if (code == kGetVideoList)
          return head + QStringLiteral("Case iGetVideoList, Index=") + QString::number(Index) +
                 QStringLiteral(", 1=") + f1 + QStringLiteral(", 2=") + f2 + QStringLiteral(", 3=") + f3 +
                 QStringLiteral(", 4=") + f4;
        return head + QStringLiteral("Case iRetrieveVideoRecorded, Index=") + QString::number(Index) +
               QStringLiteral(", ") + window + QStringLiteral(", ") + f1 + QStringLiteral(", ") + f2 +
               QStringLiteral(", ") + f3 + QStringLiteral(", ") + f4;
      });
      sReply = RequireWindow()->QueueRetrieveVideoCommand(Index, code, ToInteger32(f1), f2, f3, f4) ? ok : nk;
      break;
    }
    case kGetAlarmList: {
      const QString f1 = Field(fields, 1), f2 = Field(fields, 2), f3 = Field(fields, 3),
                    f4 = Field(fields, 4);
      Trace(9, [&] { return head + QStringLiteral("Case iGetAlarmList, Index=") + QString::number(Index); });
      sReply = RequireWindow()->QueueAlarmListCommand(Index, f2, f3, f4, f1) ? ok : nk;
      break;
    }
    case kCancelRetrieval:
      sReply = WorkstationCancelRetrieval(Index, ToInteger16(Field(fields, 1))) ? ok : nk;
      break;
    case kRetrieveVideoDone:
      Trace(kServerLevel, [&] {
        return head + QStringLiteral("Case iRetrieveVideoDone, Index=") + QString::number(Index) +
               QStringLiteral(", Set ") + window + QStringLiteral(".blnVideoRequestGranted = True;");
      });
      sReply = WorkstationRetrieveVideoDone(Index) ? ok : nk;
      break;
    case kVersionQuery:
      sReply = ok + separator + m_ClassName + u'\t' + m_Version + QStringLiteral("\r\n");
      break;
    case kPing:
      sReply = ok;
      break;
    default:
      // Any other code builds no reply: the last reply of the process goes out again.
      break;
  }
}

void clsVistrand::IDVR_DVRSendEvent() {
  Guard(QStringLiteral("Vistrand, IDVR_DVRSendEvent"), [&] {
    const QString sTemp = QString::fromLatin1(EventRecordText(UDTDVREvent()));
    const QString head = TraceHead(u"Vistrand", u"IDVR_DVRSendEvent", m_ID);
    Trace(kServerLevel, [&] { return head + QStringLiteral("sTemp=") + sTemp; });
    if (!m_oSocket) {
      LogAlwaysEventFile(head + QStringLiteral("oSocket Is Nothing"));
      return;
    }
    m_oSocket->SendCommand(sTemp);
  });
}

}  // namespace vistrand
