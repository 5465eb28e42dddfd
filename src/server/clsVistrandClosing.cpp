#include <algorithm>

#include "dvr/DisplayWindows.h"
#include "dvr/DvrTable.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Cursor.h"
#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/HostDatabaseWorkers.h"
#include "hostdb/loginpool/TarsenUserPool.h"
#include "hostdb/outbox/AlarmRowGroup.h"
#include "server/HostHeartbeatRound.h"
#include "server/ServerProcessState.h"
#include "server/TimerCloseForm.h"
#include "server/clsVistrand.h"
#include "server/clsVistrandText.h"

namespace vistrand {
namespace {

const QString kFormClosed = QStringLiteral("Form Closed");
const QString kCanCloseForm = QStringLiteral("Can Close Form");
const QString kAdministration = QStringLiteral("UNITDESK");
constexpr std::int32_t kFormClosedWaitMs = 5000;
constexpr int kCloseTimerMs = 1000;

void Relay(const std::shared_ptr<HostObject>& parent, std::int32_t lID, const QString& sData,
           const QString& sData2) {
  if (!parent) return;
  QString data2 = sData2;
  parent->CallbackTarsen(lID, sData, data2);
}

}  // namespace

void ProcessClosingBegins() {
  ServerProcess().closing = true;
  for (const auto& window : frmMain()) {
    if (window && window->blnVistrand) window->ConnectRetry.Closing();
  }
}

void clsVistrand::DeviceFormClose() {
  const QString head = TraceHead(u"Vistrand", u"DeviceFormClose", m_ID);
  int step = 0;
  // Every failure is traced with the step it stopped at before the trap logs it.
  const auto traceFailure = [&](CaughtFailure& failure) {
    LogDebug(
        TraceFields(head)(u"ErrNo", step)(u"lErrorCode", failure.number).end() + u' ' + failure.description,
        kServerLevel);
  };
  Trap(
      LateProcedureText(u"Vistrand", u"DeviceFormClose", m_ID),
      [&] {
        SetCurrentDVR();
        LogDebug(head + QStringLiteral("BEGIN") + QStringLiteral(", ") + m_DVRName + u'(' + m_DVRIP + u')' +
                     QStringLiteral(", m_DVRCurrent=") + QString::number(m_DVRCurrentIndex) + u';',
                 kServerLevel);
        LogDebug(TraceFields(head)(u"blnDeviceFormCloseServer", m_blnDeviceFormCloseServer)(u"m_DVRCurrent",
                                                                                            m_DVRCurrentIndex)
                     .end(),
                 kServerLevel);
        if (!m_blnDeviceFormCloseServer) {
          m_blnDeviceFormCloseServer = true;
          WatchedDvrs().DvrStateChanged(m_ID, DvrLinkState::Closing);
          step = 1;
          LogDebug(TraceFields(head)(u"ErrNo", step).end(), kServerLevel);
          if (const auto window = Window()) {
            // What the DVR reported before the closing becomes events to the
            // workstations still connected and alarm rows, before the socket component goes.
            window->DrainResponses();
            FlushAlarmRows();  // their events wait for the journal: out before the socket component goes
            // The window traps the failures of its own closing sequence: the closing goes on here.
            window->DeviceFormClose();
          }
          step = 2;
        }
        if (m_oSocket) {
          m_oSocket->DeviceFormClose();
          m_oSocket.reset();
        }
        LogDebug(head + QStringLiteral("DONE, ") + m_DVRName + u'(' + m_DVRIP + u')', kServerLevel);
      },
      traceFailure);
}

void clsVistrand::CallBackForm(std::int32_t lID, const QString& sData, const QString& sData2) {
  const auto keepAlive = weak_from_this().lock();  // the "Form Closed" wait lets the host drop this object
  Trap(LateProcedureText(u"Vistrand", u"CallBackForm", m_ID), [&] {
    SetCurrentDVR();
    if (lID != 0) {
      Relay(m_oParent, lID, sData, sData2);
      return;
    }
    const QString head = TraceHead(kClassHead, u"CallBackForm", m_ID);
    if (sData == kFormClosed) {
      LogDebug(TraceFields(head + QStringLiteral("Case sFormClosed"))(
                   u"blnDeviceFormCloseServer", m_blnDeviceFormCloseServer)(u"lID", lID)(u"sData", sData)
                   .end(),
               kServerLevel);
      // Its own timer, not a nested wait: the closes of many DVRs overlap and
      // none waits for another's five seconds.
      if (m_FormClosedTimer.isActive()) return;
      if (keepAlive) FormClosedHolds().push_back(keepAlive);
      m_FormClosedTimer.start(kFormClosedWaitMs);
    } else if (sData == kAdministration) {
      Relay(m_oParent, lID, sData, sData2);
    } else if (sData == kCanCloseForm) {
      const QString caseHead = head + QStringLiteral("Case sCanCloseForm");
      LogDebug(TraceFields(caseHead)(u"blnDeviceFormCloseServer", m_blnDeviceFormCloseServer)(u"lID", lID)(
                   u"G_blnDisplayForm", G_blnDisplayForm())(u"sData", sData)
                   .end(),
               kServerLevel);
      if (m_blnDeviceFormCloseServer) Relay(m_oParent, lID, sData, sData2);
      // The windows named are found through the table's index by ID, not by a
      // look through every window (thousands of DVRs closing at once were N²).
      for (const std::int32_t i : DisplayWindowsWithID(sData2)) {
        Trace(kServerLevel, [&] {
          return TraceFields(caseHead)(
                     QStringLiteral("frmMain(") + QString::number(i) + QStringLiteral(").ID"), sData2)(
                     u"sData2", sData2)
              .end();
        });
        SetFormVideoUnloads(i, true);
        Trace(kServerLevel, [&] {
          return TraceFields(caseHead)(u"g_DVRCurrent", ServerProcess().g_DVRCurrent)(
                     QStringLiteral("blnFormVideoUnloads(") + QString::number(i) + u')', true)
              .end();
        });
      }
      m_TimerCloseFormID = SetCloseFormTimer(kCloseTimerMs, m_DVRCurrentIndex);
      LogDebug(TraceFields(caseHead + QStringLiteral(", SetTimer"))(
                   u"g_DVRCurrent", ServerProcess().g_DVRCurrent)(u"TimerCloseFormID", m_TimerCloseFormID)
                   .end(),
               kServerLevel);
    }
  });
}

void clsVistrand::TimerFormClosed_Timer() {
  // The hold goes when this handler returns, and with it perhaps the object.
  std::shared_ptr<clsVistrand> hold;
  auto& holds = FormClosedHolds();
  if (const auto at =
          std::find_if(holds.begin(), holds.end(), [this](const auto& held) { return held.get() == this; });
      at != holds.end()) {
    hold = std::move(*at);
    holds.erase(at);
  }
  m_FormClosedTimer.stop();
  Trap(LateProcedureText(u"Vistrand", u"CallBackForm", m_ID), [&] {
    SetCurrentDVR();
    ShowNormalCursor();
    LogDebug(TraceFields(TraceHead(kClassHead, u"CallBackForm", m_ID) + QStringLiteral("Case sFormClosed"))(
                 u"(oParent Is Nothing)", !m_oParent)
                 .end(),
             kServerLevel);
    WatchedDvrs().DvrStateChanged(m_ID, DvrLinkState::Closed);
    Relay(m_oParent, 0, kFormClosed, QString());
    m_oParent.reset();
  });
}

void clsVistrand::UnloadForm() {
  const auto keepAlive = weak_from_this().lock();
  Trap(LateProcedureText(kClassHead, u"UnloadForm", m_ID), [&] {
    const QString head = TraceHead(kClassHead, u"UnloadForm", m_ID);
    LogDebug(TraceFields(head + QStringLiteral("BEGIN"))(u"g_DVRCurrent", ServerProcess().g_DVRCurrent)(
                 u"G_blnDisplayForm", G_blnDisplayForm())
                 .end(),
             kServerLevel);
    if (G_blnDisplayForm()) {
      // Unloading lets events run (the "Form Closed" wait): the table may grow
      // meanwhile. Only the windows marked for this object are looked at, not
      // every window of the process (thousands of DVRs each unloading cost N²).
      // The marks are looked up afresh after each unload, which may add or take some.
      const auto& windows = frmMain();
      for (auto marked = m_blnFormVideoUnloads.begin(); marked != m_blnFormVideoUnloads.end();) {
        const std::int32_t i = *marked;
        if (static_cast<std::size_t>(i) >= windows.size()) break;
        const auto window = windows[static_cast<std::size_t>(i)];
        if (!window) {
          ++marked;
          continue;
        }
        SetFormVideoUnloads(i, false);
        window->Unload();
        marked = m_blnFormVideoUnloads.upper_bound(i);
      }
    }
    const bool blnAllUnloaded = DisplayWindowCount() == 0;
    if (blnAllUnloaded) {
      GiveBackHeldLogins();   // what a close's batch still holds, before the connection goes
      HostHeartbeat().End();  // the other hosts take this one's share at once
      Database().oConnection.reset();
      StopHostDatabaseWorkers();  // rows not yet delivered wait in the journal for the next start
    }
    LogDebug(TraceFields(head + QStringLiteral("DONE"))(u"blnAllUnloaded", blnAllUnloaded)(
                 u"(oConnection Is Nothing)", !Database().oConnection)
                 .end(),
             kServerLevel);
  });
}

void clsVistrand::DisplayFormClose(const QString&) {
  const auto keepAlive = weak_from_this().lock();
  Trap(LateProcedureText(kClassHead, u"DisplayFormClose", m_ID), [&] {
    const QString head = TraceHead(kClassHead, u"DisplayFormClose", m_ID);
    LogDebug(head + QStringLiteral("BEGIN") + u';', kServerLevel);
    SetDisplayWindow(m_DVRCurrentIndex, nullptr);
    LogDebug(head + QStringLiteral("Call CallBackForm(lCommand, sFormClosed, \"\")") + u';', kServerLevel);
    CallBackForm(0, kFormClosed, QString());
    LogDebug(head + QStringLiteral("DONE") + u';', kServerLevel);
  });
}

}  // namespace vistrand
