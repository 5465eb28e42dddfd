// Brokering of the DVR's recorded material: one client at a time holds it.
// The display window's queues hand on one waiting request at a time; a grant
// tells that client to go ahead and holds the DVR until the holder is done,
// a cancel, the window's time-out or a reset.
#include <initializer_list>

#include "dvr/frmDisplayTemplate.h"
#include "foundation/Constants.h"
#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"
#include "server/clsVistrand.h"
#include "server/clsVistrandText.h"

namespace vistrand {
namespace {
constexpr int kAlarmListLevel = 9;
constexpr std::int16_t kVideoListReply = 51;
constexpr std::int16_t kRecordedVideoReply = 45;
constexpr std::int16_t kAlarmListReply = 46;
constexpr std::int16_t kCurrentVideoFileReply = 42;

// The reply code, then every field preceded by the separator.
QString GrantReply(std::int16_t code, std::initializer_list<QString> fields) {
  QString text = QString::number(code);
  for (const QString& field : fields) {
    text += QChar::fromLatin1(kFieldSeparator);
    text += field;
  }
  return text;
}

SocketComponent& Socket(const std::shared_ptr<SocketComponent>& socket) {
  if (!socket) Raise(QStringLiteral("Object variable not set: oSocket"));
  return *socket;
}

}  // namespace

void clsVistrand::HoldRecordedMaterial(std::int16_t Client) {
  RequireWindow()->blnVideoRequestGranted = false;
  m_iHoldingClient = Client;
}

bool clsVistrand::GetVideoList(std::int16_t, std::int16_t Client, std::int32_t lCamera,
                               const QString& BeginTime, const QString& EndTime, const QString& Filename) {
  return Trap(LateProcedureText(u"Vistrand", u"GetVideoList", m_ID), [&] {
    SetCurrentDVR();
    HoldRecordedMaterial(Client);
    LogWorkstationChange(Client, QStringLiteral("grant of the video list"),
                         {QString::number(lCamera), BeginTime, EndTime, Filename});
    Socket(m_oSocket).CommandDone(
        Client, GrantReply(kVideoListReply, {QString::number(lCamera), BeginTime, EndTime, Filename}));
  });
}

bool clsVistrand::GetVideoRecorded(std::int16_t iIndex, std::int16_t Client, std::int32_t lCamera,
                                   const QString& BeginTime, const QString& EndTime,
                                   const QString& Filename) {
  return Trap(LateProcedureText(u"Vistrand", u"GetVideoRecorded", m_ID), [&] {
    SetCurrentDVR();
    Trace(kServerLevel, [&] {
      return TraceFields(TraceHead(u"Vistrand", u"GetVideoRecorded", m_ID) +
                         QStringLiteral("GRANT Permission"))(u"iIndex", iIndex)(u"Client", Client)(
                 u"lCamera", lCamera)(u"BeginTime", BeginTime)(u"EndTime", EndTime)
                 .text() +
             QStringLiteral(", Set frmMain(") + QString::number(m_DVRCurrentIndex) +
             QStringLiteral(").blnVideoRequestGranted = False");
    });
    HoldRecordedMaterial(Client);
    LogWorkstationChange(Client, QStringLiteral("grant of the recorded video"),
                         {QString::number(lCamera), BeginTime, EndTime, Filename});
    Socket(m_oSocket).CommandDone(
        Client, GrantReply(kRecordedVideoReply, {QString::number(lCamera), BeginTime, EndTime, Filename}));
  });
}

bool clsVistrand::GetAlarmList(std::int16_t iIndex, std::int16_t Client, const QString& Camera,
                               const QString& BeginTime, const QString& EndTime, const QString& Filename) {
  return Trap(LateProcedureText(u"Vistrand", u"GetAlarmList", m_ID), [&] {
    SetCurrentDVR();
    const QString head = TraceHead(u"Vistrand", u"GetAlarmList", m_ID);
    Trace(kAlarmListLevel, [&] {
      return TraceFields(head + QStringLiteral("BEGIN"))(u"iIndex", iIndex)(u"Client", Client)(
                 u"Camera", Camera)(u"BeginTime", BeginTime)(u"EndTime", EndTime)
          .end();
    });
    ShowMessage(QStringLiteral("GetAlarmList(") + m_ID + QStringLiteral(") iIndex=") +
                QString::number(iIndex));
    HoldRecordedMaterial(Client);
    LogWorkstationChange(Client, QStringLiteral("grant of the alarm list"),
                         {Camera, BeginTime, EndTime, Filename});
    Trace(kAlarmListLevel, [&] {
      return head + QStringLiteral("frmMain(") + QString::number(m_DVRCurrentIndex) +
             QStringLiteral(").blnVideoRequestGranted=False");
    });
    Socket(m_oSocket).CommandDone(Client,
                                  GrantReply(kAlarmListReply, {Camera, BeginTime, EndTime, Filename}));
    Trace(kAlarmListLevel, [&] {
      return TraceFields(head + QStringLiteral("GRANT AlarmList"))(u"Camera", Camera)(u"BeginTime", BeginTime)
          .end();
    });
    ShowMessage(QStringLiteral("GetAlarmList(") + m_ID + QStringLiteral(") Camera=") + Camera +
                QStringLiteral(", EndTime=") + EndTime);
  });
}

bool clsVistrand::GetVideoRecorded2(std::int16_t iIndex, std::int16_t Client, std::int16_t, const QString&,
                                    const QString&, const QString& Filename) {
  bool sent = false;
  Trap(LateProcedureText(u"Vistrand", u"GetVideoRecorded2", m_ID), [&] {
    SetCurrentDVR();
    ShowMessage(QStringLiteral("GetVideoRecorded(") + m_ID + QStringLiteral(") iIndex=") +
                QString::number(iIndex));
    m_iVideoRequestClient = Client;
    if (m_blnDeviceFormCloseServer) return;
    Socket(m_oSocket).CurrentVideoFile(m_iVideoRequestClient, GrantReply(kCurrentVideoFileReply, {Filename}));
    sent = true;
  });
  return sent;
}

bool clsVistrand::CancelRetrieval(std::int16_t iVideoRequestClient) {
  return Trap(LateProcedureText(u"Vistrand", u"CancelRetrieval", m_ID), [&] {
    SetCurrentDVR();
    const QString head = TraceHead(u"Vistrand", u"CancelRetrieval", m_ID);
    Trace(kServerLevel, [&] {
      return head + QStringLiteral("iVideoRequestClient=") + QString::number(iVideoRequestClient);
    });
    RequireWindow()->blnVideoRequestGranted = true;
    Trace(kServerLevel, [&] {
      return head + QStringLiteral("frmMain(") + QString::number(m_DVRCurrentIndex) +
             QStringLiteral(").blnVideoRequestGranted=True");
    });
  });
}

bool clsVistrand::WorkstationMayEndHold(const frmDisplayTemplate& window, const QString& head,
                                        std::int16_t Index) const {
  if (window.blnVideoRequestGranted || Index == m_iHoldingClient) return true;
  LogAlwaysEventFile(head + QStringLiteral("??? ERROR, refused, the DVR is held by another client") +
                     QStringLiteral(", Index=") + QString::number(Index) + QStringLiteral(", holder Index=") +
                     QString::number(m_iHoldingClient) + u';');
  return false;
}

bool clsVistrand::WorkstationCancelRetrieval(std::int16_t Index, std::int16_t iVideoRequestClient) {
  bool ended = false;
  Trap(LateProcedureText(u"Vistrand", u"WorkstationCancelRetrieval", m_ID), [&] {
    SetCurrentDVR();
    const auto window = RequireWindow();
    const QString head = TraceHead(u"Vistrand", u"WorkstationCancelRetrieval", m_ID);
    if (!WorkstationMayEndHold(*window, head, Index)) return;
    // With no hold there is nothing to end.
    ended = window->blnVideoRequestGranted || CancelRetrieval(iVideoRequestClient);
  });
  return ended;
}

bool clsVistrand::WorkstationRetrieveVideoDone(std::int16_t Index) {
  bool ended = false;
  Trap(LateProcedureText(u"Vistrand", u"WorkstationRetrieveVideoDone", m_ID), [&] {
    SetCurrentDVR();
    const auto window = RequireWindow();
    if (!WorkstationMayEndHold(*window, TraceHead(u"Vistrand", u"WorkstationRetrieveVideoDone", m_ID), Index))
      return;
    window->blnVideoRequestGranted = true;
    ended = true;
  });
  return ended;
}

void clsVistrand::WorkstationClosed(std::int16_t Index) {
  m_clientErrors.Forget(Index);
  Trap(LateProcedureText(u"Vistrand", u"WorkstationClosed", m_ID), [&] {
    const auto window = Window();
    if (!window) return;
    const QString head = TraceHead(u"Vistrand", u"WorkstationClosed", m_ID);
    const int withdrawn = window->WithdrawRequestsOf(Index);
    if (withdrawn > 0)
      LogAlwaysEventFile(head + QStringLiteral("client Index=") + QString::number(Index) +
                         QStringLiteral(" went away, its waiting requests are taken off, requests=") +
                         QString::number(withdrawn) + u';');
    if (window->blnVideoRequestGranted || Index != m_iHoldingClient) return;
    window->blnVideoRequestGranted = true;
    LogAlwaysEventFile(head + QStringLiteral("the holder Index=") + QString::number(Index) +
                       QStringLiteral(" went away, frmMain(") + QString::number(m_DVRCurrentIndex) +
                       QStringLiteral(").blnVideoRequestGranted=True;"));
  });
}

}  // namespace vistrand
