#pragma once

#include <QDateTime>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "alarms/AlarmListQueue.h"
#include "alarms/GenerateAlarmQueue.h"
#include "alarms/GenerateAlarmWindow.h"
#include "com/WeakReference.h"
#include "display/DisplayWindowBase.h"
#include "dvr/ConnectionRetry.h"
#include "dvr/DisplayWindowParent.h"
#include "dvr/DvrUserPool.h"
#include "dvr/ResponseDispatcher.h"
#include "dvr/ResponseElements.h"
#include "dvr/ResponseParser.h"
#include "dvr/ResponseRing.h"
#include "dvr/ResponseTick.h"
#include "foundation/DeferredSlots.h"
#include "foundation/LimitedLog.h"
#include "video/RetrieveVideoQueue.h"

class QPlainTextEdit;

namespace vistrand {

class OperatorDisplay;
class TarsenApi;

// The display window of one DVR: it holds the DVR control and the connection,
// takes the DVR's responses into its ring and dispatches them, and runs the
// closing sequence with its server object (oParent). In server mode it stays hidden.
class frmDisplayTemplate : public QWidget,
                           public DisplayWindowBase,
                           public GenerateAlarmWindow,
                           public AlarmListWindow,
                           public RetrieveVideoWindow,
                           public std::enable_shared_from_this<frmDisplayTemplate> {
  Q_OBJECT

 public:
  // Windows are owned through shared pointers (frmMain); the last one going
  // deletes the widget from the event loop, never inside one of its own handlers.
  static std::shared_ptr<frmDisplayTemplate> Create();
  ~frmDisplayTemplate() override;

  // --- Loading, showing and unloading.
  // Runs Form_Load once; while the window stays loaded further calls do nothing.
  void Load();
  bool IsLoaded() const { return loaded_; }
  // Runs Form_Unload; true when the unload went ahead (Cancel left 0).
  bool Unload();
  void ShowForm();  // loads and shows, not modal
  void HideForm();  // loads and hides
  // The caption; setting it loads the window.
  void SetCaption(const QString& caption);

  // --- Set by the server object before the window loads.
  std::int32_t lPortSocket = 0;
  bool blnDebugMode = false;
  std::int32_t DebugFlags = 0;
  // The server object above: weak, so a window left in frmMain never keeps it alive.
  WeakReference<DisplayWindowParent> oVistrand;
  WeakReference<DisplayWindowParent> oParent;
  QString IdParent;
  QString DVRName;
  QString ServerUsername;
  QString ServerPassword;
  std::uint16_t iPortUnit = 0;  // the command port, 1 to 65535
  std::int16_t IDWindow = 0;
  QString GlobalAddressID;
  bool blnVistrand = false;
  QString DVRPortComm;
  QString DVRPortLive;
  std::int32_t DVR_ID_DVR_Config = 0;
  QString DVRDescription;
  QString DVRVendor;
  QString UserName;
  QString Password;
  LoginHolder LeaseHolder;  // who this window's login is held for in the pool, and its lease period
  qint64 LeaseTakenMs = 0;  // monotonic time the window's login was taken (a fresh lease)
  std::int16_t m_DVRCurrent = 0;
  std::int16_t m_InterfaceID = 0;
  bool blnDisplayForm = false;
  bool blnTimeSyncEnabled = false;
  std::int16_t iTimeSyncInterval = 0;
  QString TimeZone;

  // --- Controls.
  TarsenApi* TarsenAPI1 = nullptr;  // the DVR control
  // The operator's form is built the first time it is wanted (the window shown,
  // a status line of debug mode, the snapshot): a server window that stays
  // hidden never pays for its buttons, menus and toolbar.
  QPlainTextEdit* txtStatus = nullptr;        // status lines of debug mode; null until the form is built
  std::unique_ptr<OperatorDisplay> Operator;  // designer controls, layout, camera selection; likewise
  OperatorDisplay& Form();                    // builds the form unless it is built
  bool FormBuilt() const { return Operator != nullptr; }
  QPlainTextEdit* StatusBox();             // txtStatus, the form built first
  ResponseTickEntry TimerParseXml{*this};  // the shared 100 ms tick that handles the ring

  // --- Connection.
  bool Connected = false;
  bool blnVistrandConnected = false;
  bool blnConnectOnly = false;
  QString DvrIpLast;
  bool blnUserReleased = false;
  bool blnDeviceFormCloseStep3 = false;
  bool blnInDeviceFormCloseStep4 = false;
  bool blnDisConnectedOnly = false;
  int iCloseRequests = 0;              // Closes of ours still waiting for their SERVER CLOSED
  bool blnConnectOutstanding = false;  // a Connect request waits for its answer
  bool blnCloseAwaitsConnect = false;  // the closing began while a Connect waited: its answer goes on with it
  QString sRequestData;
  QString sResponseData;
  DvrUserPool* UserPool = &DatabaseUserPool();
  // The pool UserPool names when the server object decrypts with a host's own encryption object.
  std::shared_ptr<DvrUserPool> OwnUserPool;
  ConnectionRetry ConnectRetry{*this};  // a server-mode window retries a failed connection

  // --- Response intake.
  ResponseRing ResponseQueue;
  bool blnParsing = false;
  // When the text being handled was received, as this machine's wall clock reads it (UTC-labelled,
  // like the DVR's parsed time stamps).
  QDateTime ResponseReceiptTime() const;

  // --- DVR event reports.
  QString sEventVS;
  QString sEventChannel;
  QString sEventType;
  QString sEventTimeStamp;
  QString sEventStatus;
  QString sEventVSLast;
  QString sEventChannelLast;
  QString sEventTypeLast;
  // By report kind and channel; its 4 KB are taken by the DVR's first report.
  DeferredSlots<std::array<QString, 33>> sEventStartTime{5};

  // --- Work queues.
  GenerateAlarmQueue GenerateAlarms{*this};  // generated alarms, one at a time
  bool blnVideoRequestGranted = true;        // nobody holds the DVR's recorded material
  bool QueueGenerateAlarmCommand(std::int16_t iClient, std::int16_t iCamera, std::int16_t iDuration,
                                 const QString& sCameraName, const QString& sUserName,
                                 const QString& sWorkstationName, const QString& sDVR_AlarmVideoID,
                                 const QString& sDVR_AlarmVideo2ID) {
    return GenerateAlarms.QueueGenerateAlarmCommand(iClient, iCamera, iDuration, sCameraName, sUserName,
                                                    sWorkstationName, sDVR_AlarmVideoID, sDVR_AlarmVideo2ID);
  }
  // Ends the recorded-video search on the playback view.
  void SearchTerminateVideo();

  // --- Recorded material: alarm lists and video, handed on one at a time to the server's grants.
  AlarmListQueue AlarmLists{*this};         // UDTAlarmList, its indexes and TimerAlarmListQueue
  RetrieveVideoQueue RetrieveVideo{*this};  // UDTRetrieveVideo, its indexes, the release counter
                                            // and TimerRetrieveVideoQueue
  bool QueueAlarmListCommand(std::int16_t iClient, const QString& BeginTime, const QString& EndTime,
                             const QString& sFilename, const QString& sCamera);
  bool QueueRetrieveVideoCommand(std::int16_t iClient, std::int16_t iType, std::int32_t lCamera,
                                 const QString& BeginTime, const QString& EndTime, const QString& sFilename);
  void TimerAlarmListQueue_Timer() { AlarmLists.TimerAlarmListQueue_Timer(); }
  void TimerRetrieveVideoQueue_Timer() { RetrieveVideo.TimerRetrieveVideoQueue_Timer(); }
  // The client went away: its waiting requests are taken off without a grant.
  int WithdrawRequestsOf(std::int16_t iClient);
  QString QueueWindowID() const override { return ID; }
  bool VideoRequestGranted() const override { return blnVideoRequestGranted; }
  void SetVideoRequestGranted(bool value) override { blnVideoRequestGranted = value; }
  bool RetrieveVideoTimerRearms() const override { return blnVistrand && !blnDeviceFormCloseStep1; }
  void GrantAlarmList(std::int16_t iIndex, const AlarmListSlot& request) override;
  void GrantRecordedVideo(std::int16_t iIndex, const RetrieveVideoSlot& request) override;
  void GrantVideoList(std::int16_t iIndex, const RetrieveVideoSlot& request) override;

  // --- Connection lifecycle.
  void Form_Load();
  void MakeConnection();
  bool ConnectLive(std::int16_t i, bool blnLocalConnectOnly);
  void DataStream(const DvrRequest& sData) override;
  bool ConnectionClose();
  void DeviceFormClose();
  void DeviceFormCloseStep2() override;
  void DeviceFormCloseStep3() override;
  void DeviceFormCloseStep4();
  // A closing has begun that is to end the DVR session, not to reconnect.
  bool ClosingUnderway() const;
  // A CONNECT answer arrived while closing: the session it may have opened is
  // closed again and the closing goes on to its last step.
  void ContinueClosingAfterConnectAnswer();
  void ConnectionFailedReset(const QString& sTag, const QString& sMessage, bool blnConnectionClose);
  void EventPollingEnable();
  void EventPollingDisable();
  void ResetParameters();
  void Form_Unload(std::int16_t& Cancel);
  void Form_Terminate();
  void mnuExit_Click();
  void ReConnect(std::int16_t iID);
  bool DisConnectedOnly();
  void GetCurrentStatus();

  // --- Response intake and dispatch.
  // The ring's backlog at which the DVR's link stops taking texts, and the one at which it takes them again.
  static constexpr int kIntakePauseBacklog = 2000;
  static constexpr int kIntakeResumeBacklog = 500;
  // The same by the characters waiting: 2,000 texts of 60 KB each held 240 MB
  // (the text and the elements read from it) for one DVR.
  static constexpr qint64 kIntakePauseCharacters = 1 << 20;
  static constexpr qint64 kIntakeResumeCharacters = kIntakePauseCharacters / 4;
  // The control's answer, with the elements its link read from the text.
  void TarsenAPI1_Response(const QString& text, const DvrElements& elements = {});
  void QueueUDTResponseData(const QString& localData, const DvrElements& elements = {});
  // The tick's handler: the texts waiting in the ring, in arrival order, until
  // they are done or the monotonic clock reaches deadline (the tick's budget
  // from now without one); true when texts still wait.
  bool TimerParseXml_Timer();
  bool TimerParseXml_Timer(qint64 deadline);
  // The shared tick's call: the handler, unless the window has lost its last owner.
  void ServeResponseTick(qint64 deadline);
  // Handles every text still waiting, with no budget: at closing, while the
  // workstations' component still carries the events they raise. The number handled.
  int DrainResponses();
  bool ProcessResponse(const ResponseElements& sResult, const QString& sResponseOrg);
  void LogCaseElseMessage(const QString& sTitle, const QString& sRequest, const QString& sResponse,
                          const QString& sTag, const QString& sValue, const QString& sID);

  // sRequestData with its password masked, as every log line shows it.
  QString MaskedRequestData() const;
  // Gives the DVR login back unless that was done; a failed release is tried at the next point.
  void ReleaseUser(std::int16_t callSite);
  // A main-log line the DVR caused: the first of its kind, then one summary a minute (per window).
  void LogDvrLine(const QString& kind, const QString& line) { dvrLines_.Write(kind, line); }
  // Writes the summaries of the DVR's lines held back that are due; the shared tick calls it.
  // nowMs: the monotonic time of the tick that asks every window.
  void WriteHeldBackDvrLines(qint64 nowMs);

  // --- What the generate-alarm queue reads and calls.
  AlarmDvrIdentity AlarmDvr() const override;
  bool DvrConnected() const override;
  bool ClosingBegun() const override { return blnDeviceFormCloseStep1; }
  void SendEventRecord() override;

  // Every way of showing the window (ShowForm, show(), setVisible) builds the form first.
  void setVisible(bool visible) override;

 private:
  frmDisplayTemplate();

  LimitedLog dvrLines_;

  // "Tarsen, frmDisplayTemplate, " + procedure + "(" + ID + ")".
  // The window for the length of one of its handlers; empty once its last owner has gone.
  std::shared_ptr<frmDisplayTemplate> Held();
  // Stops every timer of the window, the retry included.
  void StopHandlers();
  // Takes the next text out of the ring and dispatches it; a failure is logged and the text dropped.
  void HandleNextResponse();

  bool loaded_ = false;
  bool gone_ = false;  // Form_Unload let it go: its slot is empty and its parent told
  std::unique_ptr<ResponseParser> parser_;
  qint64 responseReceivedMs_ = 0;  // monotonic time the text being handled was received
  ResponseDispatcher dispatcher_;
};

}  // namespace vistrand
