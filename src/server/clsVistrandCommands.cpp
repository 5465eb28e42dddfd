/*
 * Links the workstations' socket with one DVR's server object, in both directions. Inbound,
 * Callback passes arrived data to ProcessDataArrival, which splits it into records, runs them in
 * order through ProcessCommand and answers after each one. Outbound, IDVR_DVRSendEvent turns the
 * current DVR event into text and sends it once the alarm rows before it are stored. Replies and
 * the current DVR are shared state, so both SetCurrentDVR and the order of run and reply matter.
 */
#include "dvr/DvrTable.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Constants.h"
#include "foundation/ControlCharacters.h"
#include "foundation/FailureTrap.h"
#include "foundation/NumberText.h"
#include "foundation/Trace.h"
#include "hostdb/outbox/AlarmRowGroup.h"
#include "server/CommandRecord.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"
#include "server/clsVistrandText.h"
#include "watch/SiteWatch.h"
#include "wsprotocol/DvrEventRecord.h"
#include "wsprotocol/TokenParser.h"

namespace vistrand {

// iEventID is the client's index for both event types handled here; sEventDescription is the
// received text when data arrives. Other event types are traced and otherwise ignored.
void clsVistrand::Callback(std::int16_t iEventType, std::int16_t iEventID, const QString& sEventDescription) {
  Trap(LateProcedureText(u"Vistrand", u"Callback", m_ID), [&] {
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
  Trap(LateProcedureText(u"Vistrand", u"ProcessDataArrival", m_ID), [&] {
    // Every command passes here: its texts are built only where they are written.
    const auto head = [this] { return TraceHead(u"Vistrand", u"ProcessDataArrival", m_ID); };
    Trace(kServerLevel, [&] {
      return head() + QStringLiteral("Index=") + QString::number(Index) + QStringLiteral(", sData=") + sData;
    });
    ShowMessage([&] {
      return QStringLiteral("ProcessDataArrival(") + m_ID + QStringLiteral(") Index=") +
             QString::number(Index) + QStringLiteral(", sData=") + sData;
    });
    SetCurrentDVR();
    m_clientErrors.WriteDueSummaries(head);
    // Latin-1 gives one byte per character, so the one-byte record and field marks can be searched
    // for directly; the field scan below runs over these same bytes.
    const QByteArray message = sData.toLatin1();
    TokenTable sDataBack;
    // A message that does not split into records runs no command and gets no CommandDone; its
    // error line quotes a limited sample of the text.
    if (!ProcessToken(message, QByteArrayView(&kRecordStart, 1), QByteArrayView(&kRecordEnd, 1),
                      QByteArrayView(&kFieldSeparator, 1), sDataBack, false)) {
      m_clientErrors.Write(head(), Index,
                           head() + QStringLiteral("??? ERROR, Unknown command=") +
                               ShortSample(sData, kQuotedMessageLimit) + QStringLiteral("---"));
      return;
    }
    // Matched to sDataBack by index. Were there three records but two entries here, the third
    // record would get 0 as its highest field.
    const std::vector<int> highestFields =
        RecordHighestFields(message, kRecordStart, kRecordEnd, kFieldSeparator);
    for (std::size_t r = 0; r < sDataBack.size(); ++r) {
      const CommandRecord record(sDataBack[r], r < highestFields.size() ? highestFields[r] : 0);
      // A failing record is logged (limited per client), gets no reply, and the rest of the message waits.
      const auto procedure = [this] { return QStringLiteral("Vistrand, ProcessDataArrival-") + m_ID; };
      // Field 0, the command number, is read only if RefuseUnsafeRecord lets the record through. A
      // refused record skips ProcessCommand but still reaches CommandDone below.
      if (!m_clientErrors.Run(procedure, Index, [&] {
            if (!RefuseUnsafeRecord(Index, record)) ProcessCommand(Index, record.Int16(0), record);
          }))
        return;
      if (!m_oSocket) Raise(QStringLiteral("Object variable not set: oSocket"));
      // sReply is one value for the whole process, so it is sent before the next record can run
      // and replace it.
      m_oSocket->CommandDone(Index, ServerProcess().sReply);
    }
  });
}

void clsVistrand::IDVR_DVRSendEvent() {
  Trap(LateProcedureText(u"Vistrand", u"IDVR_DVRSendEvent", m_ID), [&] {
    // The text is made now and copied into the send below, which may run later, when UDTDVREvent()
    // may already describe another event.
    const QString sTemp = QString::fromLatin1(EventRecordText(UDTDVREvent()));
    const QString head = TraceHead(u"Vistrand", u"IDVR_DVRSendEvent", m_ID);
    Trace(kServerLevel, [&] { return head + QStringLiteral("sTemp=") + sTemp; });
    if (!m_oSocket) {
      // Limited per DVR: one still reporting while its socket is gone would write a line per event.
      if (const auto window = Window()) {
        window->LogDvrLine(QStringLiteral("events: oSocket Is Nothing"),
                           head + QStringLiteral("oSocket Is Nothing"));
      } else {
        LogAlwaysEventFile(head + QStringLiteral("oSocket Is Nothing"));
      }
      return;
    }
    // An event that follows an alarm row goes out once the row is on disk, in its order.
    AfterAlarmRowsDurable(
        [socket = std::weak_ptr(m_oSocket), sTemp, eventId = UDTDVREvent().EventID, id = m_ID] {
          // The send holds copies and a weak socket pointer, not this object, so it can outlive
          // both. If the socket has gone by then, the event is dropped without a log line.
          const std::shared_ptr<SocketComponent> component = socket.lock();
          if (!component) return;
          component->SendCommand(sTemp);
          Watch().HostEventSent(eventId);
          if (const auto& sent = ServerProcess().workstationEventSent) sent(id, sTemp);
        });
  });
}

void clsVistrand::WorkstationsChanged(int connected) { WatchedDvrs().DvrWorkstations(m_ID, connected); }

}  // namespace vistrand
