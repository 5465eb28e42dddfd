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
constexpr std::int16_t kVersionQuery = 39;
constexpr std::int16_t kPing = 41;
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
  switch (code) {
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
