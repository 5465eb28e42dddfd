#include "dvr/frmDisplayTemplate.h"

#include <QAction>
#include <QCoreApplication>
#include <QPlainTextEdit>

#include "components/dvrcontrol/TarsenApi.h"
#include "display/ActionPopupMenus.h"
#include "display/OperatorDisplay.h"
#include "dvr/DisplayWindows.h"
#include "dvr/DvrTable.h"
#include "dvrprotocol/DvrVocabulary.h"
#include "dvrprotocol/PasswordMask.h"
#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/Cursor.h"
#include "foundation/FailureTrap.h"
#include "foundation/MsgBoxSafe.h"
#include "foundation/NumberText.h"
#include "foundation/Trace.h"
#include "hostdb/outbox/AlarmRowGroup.h"

namespace vistrand {

namespace {
constexpr int kLevel = 8;
constexpr std::int16_t kCancel = -1;  // True as the 16-bit Cancel argument holds it
const QString kFormOpened = QStringLiteral("Form Opened");
const QString kCanCloseForm = QStringLiteral("Can Close Form");
}  // namespace

std::shared_ptr<frmDisplayTemplate> frmDisplayTemplate::Create() {
  return std::shared_ptr<frmDisplayTemplate>(new frmDisplayTemplate(), [](frmDisplayTemplate* window) {
    // No owner is left: nothing of the window may start any more while it waits for the event loop.
    window->StopHandlers();
    if (QCoreApplication::instance()) {
      window->deleteLater();
    } else {
      delete window;
    }
  });
}

frmDisplayTemplate::frmDisplayTemplate() : QWidget(nullptr) {
  TarsenAPI1 = new TarsenApi(this);
  // The handlers that can let events run hold the window: a frame of its own
  // must never see it deleted, and a window without an owner runs nothing more.
  connect(TarsenAPI1, &TarsenApi::Response, this, [this](const QString& text, const DvrElements& elements) {
    if (const auto held = Held()) TarsenAPI1_Response(text, elements);
  });
}

OperatorDisplay& frmDisplayTemplate::Form() {
  if (!Operator) {
    txtStatus = new QPlainTextEdit(this);
    Operator = std::make_unique<OperatorDisplay>(
        DisplayWindowParts{*this, *this, *TarsenAPI1, *txtStatus, IdParent, DVRName});
    connect(Operator->form.mnuExit, &QAction::triggered, this, [this] {
      if (const auto held = Held()) mnuExit_Click();
    });
  }
  return *Operator;
}

QPlainTextEdit* frmDisplayTemplate::StatusBox() {
  Form();
  return txtStatus;
}

void frmDisplayTemplate::setVisible(bool visible) {
  if (visible) Form();
  QWidget::setVisible(visible);
}

frmDisplayTemplate::~frmDisplayTemplate() {
  // The control goes with the window's children, after the members: its last words reach nobody.
  TarsenAPI1->disconnect(this);
  Form_Terminate();
}

std::shared_ptr<frmDisplayTemplate> frmDisplayTemplate::Held() { return weak_from_this().lock(); }

void frmDisplayTemplate::StopHandlers() {
  TimerParseXml.stop();
  GenerateAlarms.TimerGenerateAlarmQueue.stop();
  AlarmLists.TimerAlarmListQueue.stop();
  RetrieveVideo.TimerRetrieveVideoQueue.stop();
  ConnectRetry.Reset();
}

QString frmDisplayTemplate::MaskedRequestData() const { return MaskPasswordElements(sRequestData); }

AlarmDvrIdentity frmDisplayTemplate::AlarmDvr() const {
  return {ID, sConnectedVS, DVRName, DVRIP, GlobalAddressID, DVR_ID_DVR_Config};
}

bool frmDisplayTemplate::DvrConnected() const {
  // A server window's link can also end from the DVR's side (SERVER CLOSED).
  return Connected && (!blnVistrand || blnVistrandConnected);
}

void frmDisplayTemplate::SendEventRecord() {
  if (!oParent) Raise(QStringLiteral("Object variable not set: oParent"));
  oParent->IDVR_DVRSendEvent();
}

// ---------------------------------------------------------------- loading

void frmDisplayTemplate::Load() {
  if (loaded_) return;
  loaded_ = true;
  Form_Load();
}

bool frmDisplayTemplate::Unload() {
  if (!loaded_) return true;
  std::int16_t Cancel = 0;
  Form_Unload(Cancel);
  if (Cancel != 0) return false;
  loaded_ = false;
  StopHandlers();
  hide();
  return true;
}

void frmDisplayTemplate::ShowForm() {
  Load();
  show();
}

void frmDisplayTemplate::HideForm() {
  Load();
  hide();
}

void frmDisplayTemplate::SetCaption(const QString& caption) {
  setWindowTitle(caption);
  Load();
}

void frmDisplayTemplate::Form_Load() {
  Trap(ProcedureText(kDisplayWindowModule, u"Form_Load", ID), [&] {
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"Form_Load", ID) + QStringLiteral(" BEGIN"))(
                 u"blnNotFirstTime", blnNotFirstTime)
          .end();
    });
    ResetParameters();
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"Form_Load", ID) + QStringLiteral(" BEGIN"))(
                 u"blnVistrand", blnVistrand)
          .end();
    });
    if (blnVistrand) hide();
    if (!blnVistrand && !blnExplorer && !blnViewOnly) AddConsoleSubMenu(SharedConsoleMenus());
    iPaneNumClicked = -1;
    gone_ = false;
    ResponseQueue.Clear();
    blnParsing = false;
    TimerParseXml.start();
    GenerateAlarms.TimerGenerateAlarmQueue.start();
    AlarmLists.TimerAlarmListQueue.start();
    RetrieveVideo.TimerRetrieveVideoQueue.start();
    if (!blnNotFirstTime) {
      MakeConnection();
      if (oParent) oParent->CallBackForm(0, kFormOpened, QString());
    }
    Trace(kLevel,
          [&] { return ProcedureCall(kDisplayWindowModule, u"Form_Load", ID) + QStringLiteral(" DONE;"); });
  });
}

// ---------------------------------------------------------------- connecting

void frmDisplayTemplate::MakeConnection() {
  Trap(kDisplayWindowModule + QStringLiteral(", frmDisplayTemplate, MakeConnection"), [&] {
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"frmDisplayTemplate, MakeConnection", ID) +
                         QStringLiteral(" BEGIN"))(u"DVRIP", DVRIP)(u"sLogicalName", sLogicalName)(
                 u"DVRPortLive", DVRPortLive)(u"UserName", UserName)(u"Password", kPasswordMask)(
                 u"TotalPanes", TotalPanes)
          .end();
    });
    // Never a log-in without a login of its own: an empty or borrowed one
    // fails at the DVR and may lock the account out. The login is taken
    // before the panes are given it, so a Connect carries the login just taken.
    const bool connectDue = DVRIP != DvrIpLast;
    const bool loginHeld = connectDue && ConnectRetry.LoginForConnect();
    const int panes = std::min<int>(TotalPanes, ViewPaneTable::kLivePanes);
    for (std::int16_t i = 0; i < panes; ++i) {
      TarsenViewPaneCurrent.SetPaneParameters(i, DVRIP, sLogicalName, ToInteger32(DVRPortLive), UserName,
                                              Password, iPaneStartCamera[static_cast<std::size_t>(i)]);
    }
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"MakeConnection", ID) + u' ')(u"DVRIP", DVRIP)(
                 u"DvrIpLast", DvrIpLast)(u"currentCamera", currentCamera)
          .end();
    });
    if (!loginHeld) return;
    if (blnVistrand) WatchedDvrs().DvrStateChanged(ID, DvrLinkState::Connecting);
    ConnectLive(0, false);
  });
}

bool frmDisplayTemplate::ConnectLive(std::int16_t i, bool blnLocalConnectOnly) {
  return Trap(kDisplayWindowModule + QStringLiteral(", ConnectLive"), false, [&] {
    blnConnectOnly = blnLocalConnectOnly;
    UDTTarsenViewPane& pane = TarsenViewPaneCurrent[i];
    if (pane.UserName.isEmpty() || pane.Password.isEmpty()) {
      ConnectRetry.NoCredentials();
      return false;
    }
    const DvrRequest sConnect = DvrRequest::Connect(pane);
    pane.blnEndLiveStream = true;
    pane.blnLiveStreamStarted = false;
    pane.blnViewCreated = false;
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"ConnectLive", ID) + u' ')(
                 u"sConnect", MaskPasswordElements(sConnect.Text()))
          .end();
    });
    DataStream(sConnect);
    // A refused request never left and gets no answer.
    blnConnectOutstanding = sRequestData == sConnect.Text();
    return true;
  });
}

void frmDisplayTemplate::DataStream(const DvrRequest& sData) {
  Trap(kDisplayWindowModule + QStringLiteral(", DataStream"), [&] {
    const QString text = sData.Text();
    const QString masked = MaskPasswordElements(text);
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"DataStream", ID) + QStringLiteral(" BEGIN"))(
                 u"sData", masked)
          .end();
    });
    // Values are written as they stand, so one holding "<", ">", CR or LF
    // would break the run or add elements of its own: such a request never leaves.
    if (const DvrElement* unsafe = sData.UnsafeElement()) {
      QString shown = masked;
      shown.replace(u'\r', u' ').replace(u'\n', u' ');
      LogAlwaysEventFile(ProcedureCall(kDisplayWindowModule, u"DataStream", ID) +
                         QStringLiteral(" ??? ERROR, request refused, the value of ") + unsafe->name +
                         QStringLiteral(" holds \"<\", \">\", CR or LF, sData=") + shown + u';');
      return;
    }
    sRequestData = text;
    if (oParent) oParent->CallBackForm(1, masked, QString());
    TarsenAPI1->Request(text);
  });
}

bool frmDisplayTemplate::ConnectionClose() {
  return Trap(kDisplayWindowModule + QStringLiteral(", ConnectionClose"), false, [&] {
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"ConnectionClose", ID) +
                         QStringLiteral(" BEGIN"))(u"blnConnectOnly", blnConnectOnly)(
                 u"blnInDeviceFormClose", blnInDeviceFormClose)(u"Connected", Connected)(u"blnUserReleased",
                                                                                         blnUserReleased)
          .end();
    });
    // A session still open keeps its login until its Close is answered and the
    // link is gone (DeviceFormCloseStep4): given back before, another host could
    // log in on it while the DVR still holds this one.
    if (!Connected) ReleaseUser(2);
    ++iCloseRequests;
    DataStream(DvrRequest::Close(sConnectedVS));
    DvrIpLast.clear();
    Trace(kLevel, [&] {
      return ProcedureCall(kDisplayWindowModule, u"ConnectionClose", ID) + QStringLiteral(" DONE");
    });
    return true;
  });
}

void frmDisplayTemplate::ReleaseUser(std::int16_t callSite) {
  if (blnUserReleased) return;
  blnUserReleased = UserPool->ReleaseTarsenUser(DVR_ID_DVR_Config, UserName, LeaseHolder, callSite);
}

void frmDisplayTemplate::ConnectionFailedReset(const QString& sTag, const QString& sMessage,
                                               bool blnConnectionClose) {
  Trap(kDisplayWindowModule + QStringLiteral(", ConnectionFailedReset"), [&] {
    LogAlwaysEventFile(ProcedureCall(kDisplayWindowModule, u"ConnectionFailedReset", ID) +
                       QStringLiteral(" \r\n??? Error ###, Case TagConnect, ") + sTag +
                       QStringLiteral("\r\nsRequestData=") + MaskedRequestData() +
                       QStringLiteral("\r\nsResponseData=") +
                       ShortSample(sResponseData, kLoggedOutsideTextLimit) + u';');
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"ConnectionFailedReset", ID) +
                         QStringLiteral("??? Error ###, Case TagConnect, ") + sTag)(u"sMessage", sMessage)(
                 u"DVRIP", DVRIP)(u"blnConnectionClose", blnConnectionClose)(
                 u"DVR_ID_DVR_Config", DVR_ID_DVR_Config)(u"UserName", UserName)(u"Password", kPasswordMask)(
                 u"sLogicalName", sLogicalName)(u"sLogicalNameOrg", sLogicalNameOrg)(
                 u"blnExplorer", blnExplorer)(u"blnConnectOnly", blnConnectOnly)(u"DvrIpLast", DvrIpLast)
          .end();
    });
    ShowNormalCursor();
    Connected = false;
    sConnectedVS = sLogicalName;
    blnConnectionFailed = true;
    ReleaseUser(4);
    if (blnConnectionClose) ConnectionClose();
    sLogicalName.clear();
    sConnectedVS.clear();
    const bool report = ConnectRetry.Report(sMessage);
    if (report) MsgBoxSafe(sMessage, kMsgBoxCritical, QStringLiteral("ERROR!"), DVRIP, DVRName);
    ConnectRetry.AttemptFailed(sMessage, report);
  });
}

void frmDisplayTemplate::EventPollingEnable() {
  Trap(ProcedureText(kDisplayWindowModule, u"EventPollingEnable", ID), [&] {
    Trace(kLevel, [&] {
      return ProcedureCall(kDisplayWindowModule, u"EventPollingEnable", ID) + QStringLiteral(" BEGIN;");
    });
    DataStream(DvrRequest::EventPolling(sConnectedVS, true));
  });
}

void frmDisplayTemplate::EventPollingDisable() {
  Trap(ProcedureText(kDisplayWindowModule, u"EventPollingDisable", ID), [&] {
    Trace(kLevel, [&] {
      return ProcedureCall(kDisplayWindowModule, u"EventPollingDisable", ID) + QStringLiteral(" BEGIN;");
    });
    DataStream(DvrRequest::EventPolling(sConnectedVS, false));
  });
}

void frmDisplayTemplate::ResetParameters() {
  Trap(ProcedureText(kDisplayWindowModule, u"ResetParameters", ID), [&] {
    GenerateAlarms.ResetParameters();
    blnVideoRequestGranted = true;
    RetrieveVideo.ResetParameters();
  });
}

// ---------------------------------------------------------------- closing

void frmDisplayTemplate::DeviceFormClose() {
  Trap(
      kDisplayWindowModule + QStringLiteral(", DeviceFormClose(") + ID + u')',
      [&] {
        Trace(kLevel, [&] {
          return TraceFields(ProcedureCall(kDisplayWindowModule, u"DeviceFormClose", ID) +
                             QStringLiteral(" BEGIN"))(u"UserName", UserName)(
                     u"blnConnectOnly", blnConnectOnly)(u"blnDeviceFormCloseStep1", blnDeviceFormCloseStep1)(
                     u"blnInDeviceFormClose", blnInDeviceFormClose)(u"Connected", Connected)(u"blnViewOnly",
                                                                                             blnViewOnly)
              .end();
        });
        ShowBusyCursor();
        if (!blnDisConnectedOnly) ConnectRetry.Closing();
        if (!blnInDeviceFormClose) {
          blnInDeviceFormClose = true;
          // With a session open or a Connect on its way, the login goes back at step 4, once the link is
          // gone.
          if (!Connected && !blnConnectOutstanding) ReleaseUser(3);
          if (!Connected && blnConnectOutstanding && !blnDisConnectedOnly) {
            // The answer, or the control's own time-out answer, is sure to come:
            // it ends the session the Connect may open, then the last step follows.
            blnCloseAwaitsConnect = true;
            Trace(kLevel, [&] {
              return ProcedureCall(kDisplayWindowModule, u"DeviceFormClose", ID) +
                     QStringLiteral(
                         " the Connect request waits for its answer, the closing goes on with it;");
            });
          } else if (!Connected) {
            DeviceFormCloseStep4();
          } else if (blnConnectOnly || blnVistrand) {
            DeviceFormCloseStep3();
          } else if (TarsenViewPaneCurrent.EndLiveStream()) {
            blnDeviceFormCloseStep1 = true;
          }
        }
        blnInDeviceFormClose = false;
        Trace(kLevel, [&] {
          return ProcedureCall(kDisplayWindowModule, u"DeviceFormClose", ID) + QStringLiteral(" DONE;");
        });
      },
      // A failed closing step must not leave the window refusing every later close.
      [&](CaughtFailure&) { blnInDeviceFormClose = false; });
}

void frmDisplayTemplate::DeviceFormCloseStep2() {
  Trap(ProcedureText(kDisplayWindowModule, u"DeviceFormCloseStep2", ID), [&] {
    Trace(kLevel, [&] {
      return ProcedureCall(kDisplayWindowModule, u"DeviceFormCloseStep2", ID) + QStringLiteral(" BEGIN");
    });
    if (TarsenViewPaneCurrent.DeleteView()) blnDeviceFormCloseStep2 = true;
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"DeviceFormCloseStep2", ID) +
                         QStringLiteral(" DONE"))(u"blnDeviceFormCloseStep2", blnDeviceFormCloseStep2)
          .text();
    });
  });
}

void frmDisplayTemplate::DeviceFormCloseStep3() {
  Trap(ProcedureText(kDisplayWindowModule, u"DeviceFormCloseStep3", ID), [&] {
    Trace(kLevel, [&] {
      return ProcedureCall(kDisplayWindowModule, u"DeviceFormCloseStep3", ID) + QStringLiteral(" BEGIN");
    });
    if (ConnectionClose()) blnDeviceFormCloseStep3 = true;
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"DeviceFormCloseStep3", ID) +
                         QStringLiteral(" DONE"))(u"blnDeviceFormCloseStep3", blnDeviceFormCloseStep3)
          .end();
    });
  });
}

void frmDisplayTemplate::DeviceFormCloseStep4() {
  Trap(ProcedureText(kDisplayWindowModule, u"DeviceFormCloseStep4", ID), [&] {
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"DeviceFormCloseStep4", ID) +
                         QStringLiteral(" BEGIN"))(u"blnDisConnectedOnly", blnDisConnectedOnly)
          .text();
    });
    if (blnDisConnectedOnly) {
      ShowNormalCursor();
    } else {
      // The DVR has answered the Close (or the link ended without it): no session of ours is left.
      ReleaseUser(3);
      blnInDeviceFormCloseStep4 = true;
      Trace(kLevel, [&] {
        return ProcedureCall(kDisplayWindowModule, u"DeviceFormCloseStep4", ID) +
               QStringLiteral(" Close the Form;");
      });
    }
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"DeviceFormCloseStep4", ID) +
                         QStringLiteral(" DONE"))(u"(oParent Is Nothing)", oParent == nullptr)(
                 u"blnDisplayForm", blnDisplayForm)(u"blnPlayForm", blnPlayForm)(u"blnVistrand", blnVistrand)
          .end();
    });
    if (blnDisplayForm) G_blnDisplayForm() = true;
    if (oParent) oParent->CallBackForm(0, kCanCloseForm, ID);
  });
}

bool frmDisplayTemplate::ClosingUnderway() const {
  return !blnDisConnectedOnly &&
         (blnCloseAwaitsConnect || blnDeviceFormCloseStep1 || blnDeviceFormCloseStep2 ||
          blnDeviceFormCloseStep3 || blnInDeviceFormCloseStep4);
}

void frmDisplayTemplate::ContinueClosingAfterConnectAnswer() {
  Trap(ProcedureText(kDisplayWindowModule, u"ContinueClosingAfterConnectAnswer", ID), [&] {
    const bool awaited = blnCloseAwaitsConnect;
    blnCloseAwaitsConnect = false;
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"ContinueClosingAfterConnectAnswer", ID) +
                         QStringLiteral(" BEGIN"))(u"awaited", awaited)(u"Connected", Connected)(
                 u"iCloseRequests", iCloseRequests)(u"blnDeviceFormCloseStep3", blnDeviceFormCloseStep3)(
                 u"blnInDeviceFormCloseStep4", blnInDeviceFormCloseStep4)
          .end();
    });
    // A step that already waits for its answers leads on by itself.
    if (blnDeviceFormCloseStep1 || blnDeviceFormCloseStep2 || blnDeviceFormCloseStep3) return;
    if (Connected) {
      if (blnInDeviceFormCloseStep4) {
        ConnectionClose();  // the window may already go: the session ends, the last step is not repeated
      } else {
        DeviceFormCloseStep3();
      }
    } else if (iCloseRequests > 0) {
      blnDeviceFormCloseStep3 = true;  // the refusal sent its own Close: its SERVER CLOSED leads to step 4
    } else if (awaited) {
      DeviceFormCloseStep4();
    }
  });
}

void frmDisplayTemplate::Form_Unload(std::int16_t& Cancel) {
  Trap(
      kDisplayWindowModule + QStringLiteral(", Form_Unload"),
      [&] {
        const bool parentConnected = oParent && oParent->Connected();
        const bool parentConnectedPlay = oParent && oParent->ConnectedPlay();
        Trace(kLevel, [&] {
          return TraceFields(ProcedureCall(kDisplayWindowModule, u"Form_Unload", ID) +
                             QStringLiteral(" BEGIN"))(u"UserName", UserName)(
                     u"oParent.Connected", parentConnected)(u"oParent.ConnectedPlay", parentConnectedPlay)(
                     u"blnInDeviceFormCloseStep4", blnInDeviceFormCloseStep4)(
                     u"blnVistrandConnected", blnVistrandConnected)(u"blnExploreConnected", false)(
                     u"blnInDeviceFormClose", blnInDeviceFormClose)(
                     u"blnDisConnectedOnly", blnDisConnectedOnly)(u"blnDisplayForm", blnDisplayForm)(
                     u"Cancel", Cancel)
              .end();
        });
        // A link still open keeps its login: the closing gives it back once the link is gone.
        if (!TarsenAPI1 || !TarsenAPI1->linkOpen()) ReleaseUser(1);
        if (blnDisConnectedOnly) {
          Cancel = kCancel;
          blnDisConnectedOnly = false;
          return;
        }
        ShowBusyCursor();
        if (!blnInDeviceFormCloseStep4 && (blnVistrandConnected || parentConnectedPlay || parentConnected)) {
          if (!blnInDeviceFormClose) {
            Cancel = kCancel;
            DeviceFormClose();
          }
        } else {
          // The window goes: from here on, through the parent's "Form Closed" wait
          // in which events run, no timer and no DVR answer of its own may act on it.
          gone_ = true;
          StopHandlers();
          if (!blnUserReleased) {
            // A link still open as the window goes (a Connect accepted at the last step) ends first.
            if (TarsenAPI1 && TarsenAPI1->linkOpen())
              TarsenAPI1->DropLink(QStringLiteral("the window unloads, its DVR session ends"));
            ReleaseUser(1);
          }
          // What the DVR's flood held back is said now, not lost with the window.
          dvrLines_.WriteAllHeldBack(ProcedureCall(kDisplayWindowModule, u"ProcessResponse", ID) + u' ');
          if (TarsenAPI1) TarsenAPI1->WriteAllHeldBackLines();
          if (ResponseQueue.Backlog() > 0) {
            LogAlwaysEventFile(
                ProcedureCall(kDisplayWindowModule, u"Form_Unload", ID) +
                QStringLiteral(" ??? ERROR, the window unloads, DVR texts not handled are dropped") +
                QStringLiteral(", iResponseBacklog=") + QString::number(ResponseQueue.Backlog()) + u';');
          }
          if (blnVistrand && blnDisplayForm) {
            Trace(kLevel, [&] {
              return ProcedureCall(kDisplayWindowModule, u"Form_Unload", ID) +
                     QStringLiteral(" 2, Set frmMain(") + QString::number(m_DVRCurrent) +
                     QStringLiteral(") = Nothing;");
            });
            if (DisplayWindowAt(m_DVRCurrent).get() == this) SetDisplayWindow(m_DVRCurrent, nullptr);
          }
          if (oParent && blnDisplayForm) oParent->DisplayFormClose(ID);
          oParent.reset();
        }
        Trace(kLevel, [&] {
          return ProcedureCall(kDisplayWindowModule, u"Form_Unload", ID) + QStringLiteral(" DONE;");
        });
      },
      [&](CaughtFailure&) { blnDisConnectedOnly = false; });
}

void frmDisplayTemplate::Form_Terminate() {
  Trace(kLevel, [&] {
    return ProcedureCall(kDisplayWindowModule, u"Form_Terminate", ID) + QStringLiteral(" BEGIN;");
  });
}

void frmDisplayTemplate::mnuExit_Click() {
  std::int16_t Cancel = 0;
  Form_Unload(Cancel);
}

void frmDisplayTemplate::ReConnect(std::int16_t iID) {
  Trap(ProcedureText(kDisplayWindowModule, u"ReConnect", ID), [&] {
    const QString head = kDisplayWindowModule + QStringLiteral(", frmPlay, ReConnect(") + ID +
                         QStringLiteral(")-") + QString::number(iID);
    Trace(kLevel, [&] {
      return TraceFields(head + QStringLiteral(" BEGIN"))(u"m_InterfaceID", m_InterfaceID)(u"m_DVRCurrent",
                                                                                           m_DVRCurrent)
          .text();
    });
    Trace(kLevel, [&] { return head + QStringLiteral(" DONE"); });
  });
}

bool frmDisplayTemplate::DisConnectedOnly() {
  return Trap(ProcedureText(kDisplayWindowModule, u"DisConnectedOnly", ID), false, [&] {
    Trace(kLevel, [&] {
      return ProcedureCall(kDisplayWindowModule, u"DisConnectedOnly", ID) + QStringLiteral(" BEGIN;");
    });
    if (oParent && oParent->Connected()) {
      blnDisConnectedOnly = true;
      DeviceFormClose();
    }
    return true;
  });
}

void frmDisplayTemplate::GetCurrentStatus() {
  // Asks nothing: the DVR reports its state by itself. The trap is the procedure's, as for every other.
  Trap(
      [this] {
        return kDisplayWindowModule + QStringLiteral(", frmDisplayTemplate, GetCurrentStatus-") + ID;
      },
      [] {});
}

// ---------------------------------------------------------------- responses

void frmDisplayTemplate::TarsenAPI1_Response(const QString& text, const DvrElements& elements) {
  Trap(kDisplayWindowModule + QStringLiteral(", TarsenAPI1_Response"), [&] {
    if (text.contains(QStringLiteral("<RESPONSE>TimeStamp</RESPONSE>"))) return;
    if (text.isEmpty()) return;  // an empty slot reads as a free one
    if (gone_) {
      LogDvrLine(QStringLiteral("texts after the window unloaded"),
                 ProcedureCall(kDisplayWindowModule, u"TarsenAPI1_Response", ID) +
                     QStringLiteral(" ??? ERROR, the window has unloaded, the DVR text is dropped, text=") +
                     ShortSample(text, kLoggedOutsideTextLimit) + u';');
      return;
    }
    WatchedDvrs().DvrTextArrived(ID);
    if (oParent) oParent->CallBackForm(1, text, QString());
    sResponseData = text;
    QueueUDTResponseData(text, elements);
  });
}

void frmDisplayTemplate::QueueUDTResponseData(const QString& localData, const DvrElements& elements) {
  Trap(ProcedureText(kDisplayWindowModule, u"QueueUDTResponseData", ID), [&] {
    if (localData.isEmpty()) return;
    // A DVR that sends faster than its texts are handled is read no further
    // until its ring has drained: nothing is dropped, the rest waits at the DVR.
    if ((ResponseQueue.Backlog() + 1 >= kIntakePauseBacklog ||
         ResponseQueue.BacklogCharacters() + localData.size() >= kIntakePauseCharacters) &&
        TarsenAPI1)
      TarsenAPI1->SetIntakePaused(true);
    switch (ResponseQueue.Put(localData, elements, MonotonicMilliseconds())) {
      case ResponseRing::Intake::Stored:
        break;
      case ResponseRing::Intake::StoredAfterGrowth:
        LogDvrLine(
            QStringLiteral("response ring growths"),
            ProcedureCall(kDisplayWindowModule, u"QueueUDTResponseData", ID) +
                QStringLiteral(" ??? ATTENTION The response ring was full, it grows, iResponseBacklog=") +
                QString::number(ResponseQueue.Backlog() - 1) + QStringLiteral(", ResponseQueue slots=") +
                QString::number(ResponseQueue.Slots()) + u';');
        break;
      case ResponseRing::Intake::Refused:
        LogDvrLine(
            QStringLiteral("texts dropped at the response ring's limit"),
            ProcedureCall(kDisplayWindowModule, u"QueueUDTResponseData", ID) +
                QStringLiteral(" ??? ERROR, the response ring is full at its limit, the text is dropped") +
                QStringLiteral(", iResponseBacklog=") + QString::number(ResponseQueue.Backlog()) +
                QStringLiteral(", localData=") + ShortSample(localData, kLoggedOutsideTextLimit) + u';');
        break;
    }
    TimerParseXml.TextsArrived();
  });
}

bool frmDisplayTemplate::TimerParseXml_Timer() {
  return TimerParseXml_Timer(MonotonicMilliseconds() + ResponseTick::kBudgetMs);
}

bool frmDisplayTemplate::TimerParseXml_Timer(qint64 deadline) {
  // Texts that arrive while these are handled (a handler may let events run)
  // wait for the next tick.
  if (!blnParsing) {
    blnParsing = true;
    for (int waiting = ResponseQueue.Backlog(); waiting > 0 && !ResponseQueue.Next().isEmpty(); --waiting) {
      HandleNextResponse();
      if (gone_ || MonotonicMilliseconds() >= deadline) break;
    }
    blnParsing = false;
  }
  if (ResponseQueue.Backlog() <= kIntakeResumeBacklog &&
      ResponseQueue.BacklogCharacters() <= kIntakeResumeCharacters && TarsenAPI1)
    TarsenAPI1->SetIntakePaused(false);
  return !ResponseQueue.Next().isEmpty();
}

void frmDisplayTemplate::ServeResponseTick(qint64 deadline) {
  if (const auto held = Held()) TimerParseXml_Timer(deadline);
}

int frmDisplayTemplate::DrainResponses() {
  // Inside a handler of this window the tick under way goes on with the ring.
  if (blnParsing || gone_) return 0;
  const int waiting = ResponseQueue.Backlog();
  Trace(kLevel, [&] {
    return TraceFields(ProcedureCall(kDisplayWindowModule, u"DrainResponses", ID) + QStringLiteral(" BEGIN"))(
               u"iResponseBacklog", waiting)
        .end();
  });
  blnParsing = true;
  const AlarmRowGroup rowGroup;  // the rows of the whole drain in one commit
  int handled = 0;
  for (; handled < waiting && !ResponseQueue.Next().isEmpty() && !gone_; ++handled) HandleNextResponse();
  blnParsing = false;
  return handled;
}

void frmDisplayTemplate::HandleNextResponse() {
  Trap([this] { return ProcedureText(kDisplayWindowModule, u"TimerParseXml_Timer", ID); }, false,
       [&] {
         // The text leaves the ring before it is dispatched: a response arriving
         // while the dispatcher pumps events lands behind it, never on it.
         const QString text = ResponseQueue.Next();
         responseReceivedMs_ = ResponseQueue.NextReceivedMs();
         DvrElements read = ResponseQueue.TakeNextElements();
         ResponseQueue.Drop();
         if (!parser_) parser_ = std::make_unique<ResponseParser>();
         ResponseElements sResult;
         std::int16_t iParseOption = 1;
         if (parser_->ParseResponse(text, std::move(read), sResult, iParseOption) &&
             !sResult.Name(0).isEmpty())
           ProcessResponse(sResult, text);
         return true;
       });
}

QDateTime frmDisplayTemplate::ResponseReceiptTime() const {
  const QDateTime received = CurrentLocalTime().addMSecs(responseReceivedMs_ - MonotonicMilliseconds());
  return QDateTime(received.date(), received.time(), Qt::UTC);
}

bool frmDisplayTemplate::ProcessResponse(const ResponseElements& sResult, const QString& sResponseOrg) {
  return dispatcher_.ProcessResponse(*this, sResult, sResponseOrg);
}

void frmDisplayTemplate::LogCaseElseMessage(const QString& sTitle, const QString& sRequest,
                                            const QString& sResponse, const QString& sTag,
                                            const QString& sValue, const QString& sID) {
  Trap(ProcedureText(kDisplayWindowModule, u"LogCaseElseMessage", ID), [&] {
    LogDvrLine(QStringLiteral("texts in Case Else ") + sTitle,
               kDisplayWindowModule + QStringLiteral(", ProcessResponse(") + ID + QStringLiteral(")-") + sID +
                   QStringLiteral("\r\n??? ERROR In Case Else ") + sTitle + QStringLiteral(", TAG-sResult=") +
                   ShortSample(sTag, kLoggedOutsideTextLimit) + QStringLiteral(", VALUE-sResult=") +
                   ShortSample(sValue, kLoggedOutsideTextLimit) + QStringLiteral("\r\nsRequestData=") +
                   MaskPasswordElements(sRequest) + QStringLiteral("\r\nsResponseOrg=") +
                   ShortSample(sResponse, kLoggedOutsideTextLimit) + u';');
  });
}

void frmDisplayTemplate::WriteHeldBackDvrLines(qint64 nowMs) {
  // Asked of every window once a second: the head is made only when a summary is due.
  if (!dvrLines_.SummariesDue(nowMs)) return;
  dvrLines_.WriteDue(ProcedureCall(kDisplayWindowModule, u"ProcessResponse", ID) + u' ');
}

}  // namespace vistrand
