#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "com/ComObject.h"
#include "com/HostObject.h"
#include "components/socketserver/SocketComponent.h"
#include "components/socketserver/SocketEventSink.h"
#include "dvr/DisplayWindowParent.h"
#include "hostdb/loginpool/LoginHolder.h"
#include "server/ClientErrorLog.h"
#include "server/DvrDirectoryCache.h"
#include "server/LoginLeaseRenewal.h"
#include "timesync/DvrClockOwner.h"
#include "timesync/DvrClockSync.h"

namespace vistrand {

class CommandRecord;
class frmDisplayTemplate;

inline const QString kServerObjectProgId = QStringLiteral("Vistrand.clsVistrand");

// The server object the host creates for each DVR: it owns the DVR's display
// window and its link to the workstations, and relays between them and the host.
class clsVistrand : public ComObject,
                    public DisplayWindowParent,
                    public SocketEventSink,
                    public DvrClockOwner,
                    public std::enable_shared_from_this<clsVistrand> {
 public:
  clsVistrand();            // Class_Initialize
  ~clsVistrand() override;  // Class_Terminate
  clsVistrand(const clsVistrand&) = delete;
  clsVistrand& operator=(const clsVistrand&) = delete;

  // --- Properties.
  std::shared_ptr<SocketComponent> oSocket() const { return m_oSocket; }
  void SetoSocket(std::shared_ptr<SocketComponent> value) { m_oSocket = std::move(value); }
  QString Version() const { return m_Version; }
  void SetVersion(const QString& value) { m_Version = value; }
  QString ClassName() const { return m_ClassName; }
  void SetClassName(const QString& value) { m_ClassName = value; }
  QString ID() override { return m_ID; }
  QString ID() const override { return m_ID; }
  void SetID(const QString& value) { m_ID = value; }
  std::uint16_t ServerPort() const { return m_ServerPort; }
  void SetServerPort(std::uint16_t value) { m_ServerPort = value; }
  bool blnTimeSyncInProcess() const { return m_blnTimeSyncInProcess; }
  void SetblnTimeSyncInProcess(bool value) { m_blnTimeSyncInProcess = value; }
  std::int32_t DVR_ID_DVR_Config() const { return m_DVR_ID_DVR_Config; }
  void SetDVR_ID_DVR_Config(std::int32_t value) { m_DVR_ID_DVR_Config = value; }
  bool Connected() override { return m_Connected; }
  // A DVR that connects (again) has its names read afresh in the background.
  void SetConnected(bool value) override;
  bool ConnectedPlay() override { return m_ConnectedPlay; }
  void SetConnectedPlay(bool value) override { m_ConnectedPlay = value; }
  // The encryption object this server object decrypts its logins with (one
  // its host named for its own objects); none: the process's own.
  void SetEncryptionObject(std::shared_ptr<HostObject> encryption);
  std::shared_ptr<HostObject> oParent() const { return m_oParent; }
  void SetoParent(std::shared_ptr<HostObject> value) { m_oParent = std::move(value); }
  std::int32_t TimerCloseFormID() const { return m_TimerCloseFormID; }
  void SetTimerCloseFormID(std::int32_t value) { m_TimerCloseFormID = value; }

  // --- Start-up.
  bool Initialize(std::shared_ptr<HostObject> oExt, std::shared_ptr<HostObject> oOrvinta,
                  const QStringList& sCmd, std::shared_ptr<HostObject> oADODB, const QString& sID);
  bool Connect(const QString& IP, const QString& portComm, const QString& PortLive);
  void ResetAllParameters();
  bool SetRecordRate(std::int16_t iVideoRate, std::int16_t iAlarmRate);

  // --- The DVR's clock.
  bool TimeSync() { return clockSync_.TimeSync(); }
  QVariant TimeSyncTrigger() { return clockSync_.TimeSyncTrigger(); }
  void UpdateTimeSyncParameters(std::int16_t iTimeSyncInterval, bool blnTimeSyncEnabled) {
    clockSync_.UpdateTimeSyncParameters(iTimeSyncInterval, blnTimeSyncEnabled);
  }
  void SynchronizeDVRClockPeriod() { clockSync_.SynchronizeDVRClockPeriod(); }
  std::int16_t DVRCurrent() const override { return m_DVRCurrentIndex; }
  QString FirstAddress() const override;
  std::uint16_t FirstPortUnit() const override;
  TimeSyncSettings WindowTimeSyncSettings() const override;
  void SetCurrentDVR() override;
  void SetTimeSyncInProcess(bool inProcess) override { m_blnTimeSyncInProcess = inProcess; }

  // --- Workstation channel.
  void Callback(std::int16_t iEventType, std::int16_t iEventID, const QString& sEventDescription) override;
  void IDVR_DVRSendEvent() override;
  void WorkstationsChanged(int connected) override;
  QString DvrId() const override { return m_ID; }

  // --- Recorded material, one client at a time: the grants and the hold.
  bool GetVideoList(std::int16_t iIndex, std::int16_t Client, std::int32_t lCamera, const QString& BeginTime,
                    const QString& EndTime, const QString& Filename) override;
  bool GetVideoRecorded(std::int16_t iIndex, std::int16_t Client, std::int32_t lCamera,
                        const QString& BeginTime, const QString& EndTime, const QString& Filename) override;
  bool GetAlarmList(std::int16_t iIndex, std::int16_t Client, const QString& Camera, const QString& BeginTime,
                    const QString& EndTime, const QString& Filename) override;
  bool GetVideoRecorded2(std::int16_t iIndex, std::int16_t Client, std::int16_t Camera,
                         const QString& BeginTime, const QString& EndTime, const QString& Filename);
  // The host's cancel: ends the hold whoever holds it.
  bool CancelRetrieval(std::int16_t iVideoRequestClient);
  // A workstation's cancel (command 37) and done (command 47): they end the
  // hold only when the holder sends them. False when another client holds it.
  bool WorkstationCancelRetrieval(std::int16_t Index, std::int16_t iVideoRequestClient);
  bool WorkstationRetrieveVideoDone(std::int16_t Index);
  std::int16_t iVideoRequestClient() const { return m_iVideoRequestClient; }

  // --- Host alerts and event logging.
  // An alert on channel Camera (1-based); sStartTime "MM/DD/YYYY HH:mm:ss".
  // True when the event was sent and, if asked, the alarm row taken by the outbox (a row the
  // journal gives up later takes its failure path then).
  bool GenerateAlert(std::int16_t Camera, const QString& sStartTime, std::int16_t Duration,
                     const QString& sAlarmType, std::int32_t lAlertID, bool blnSaveInDB) override;
  void LogOrvintaEvent(const QString& localParentID, std::int32_t localEventID, const QString& sMessage,
                       const QString& sDescription) override;
  void CallbackTarsen(std::int32_t lID, const QString& sData, const QString& sData2);
  // Accepted and ignored.
  void UpdateExternalTriggerParameters(std::vector<bool>& blnLocalParameters, QStringList& sParameters);
  const QString& CameraGlobalAddressID() const { return m_CameraGlobalAddressID; }

  // --- Closing.
  void DeviceFormClose();
  void CallBackForm(std::int32_t lID, const QString& sData, const QString& sData2) override;
  void DisplayFormClose(const QString& localFormID) override;
  void UnloadForm();
  // The end of the five-second wait before "Form Closed" goes to the host:
  // the handler of this object's own timer, so that many objects wait side
  // by side and events keep running. Callable directly.
  void TimerFormClosed_Timer();
  bool FormClosedWaiting() const { return m_FormClosedTimer.isActive(); }

  // --- State that the window and the tests read.
  std::int16_t m_DVRCurrent() const { return m_DVRCurrentIndex; }
  QString DVRName() const override { return m_DVRName; }
  QString DVRIP() const override { return m_DVRIP; }
  const QString& GlobalAddressID() const { return m_GlobalAddressID; }
  const QString& ServerUsername() const { return m_ServerUsername; }
  const QString& ComputerName() const { return m_ComputerName; }
  bool blnDeviceFormCloseServer() const { return m_blnDeviceFormCloseServer; }
  // Display window i is ready to be unloaded.
  bool blnFormVideoUnloads(std::int32_t i) const;
  // The lease renewal of the DVR login (its timer handler callable directly).
  LoginLeaseRenewal& LoginLease() { return leaseRenewal_; }
  // The DVR's names from the host database, as the alerts use them.
  DvrDirectoryCache& Directory() { return directory_; }

 private:
  void ShowMessage(const QString& message);
  // The same, with the text built only when the status box shows it (in debug mode).
  template <std::invocable MakeText>
  void ShowMessage(MakeText&& makeText) {
    if (ShowsMessages()) ShowMessage(QString(std::forward<MakeText>(makeText)()));
  }
  bool ShowsMessages() const;
  void ProcessDataArrival(std::int16_t Index, const QString& sData);
  // Carries out one command record; leaves its answer in the shared reply text.
  void ProcessCommand(std::int16_t Index, std::int16_t code, const CommandRecord& record);
  bool QueueGenerateAlarm(std::int16_t Index, const CommandRecord& record);
  // A record whose fields hold a framing byte or another control character
  // (TAB aside) is answered NK and goes no further; true when it was refused.
  bool RefuseUnsafeRecord(std::int16_t Index, const CommandRecord& record);
  // Logs why a command of client Index is refused (value: the offending text); the caller answers NK.
  void RefuseCommand(std::int16_t Index, QStringView command, const QString& why, const QString& value);
  bool ConnectToAddress(std::int16_t Index, const CommandRecord& record);
  void SwitchDebugMode(const CommandRecord& record);
  void HandClientEventToHost(const CommandRecord& record);
  // The service log's record of a command that changes something: which client, what it sent.
  void LogWorkstationChange(std::int16_t Index, const QString& what, const QStringList& fields);
  // The camera's name and host address from the names read from the host
  // database; nothing (logged) when they are not known.
  std::optional<QString> LookUpCamera(std::int16_t Camera);
  std::shared_ptr<frmDisplayTemplate> Window() const;
  void SetFormVideoUnloads(std::int32_t i, bool value);

  // The steps of Initialize, in order. The host's objects and the configuration
  // array kept, the shared connection open; the configuration's fields taken
  // (returns the trace head with the ID); the login pool joined; the display
  // window set up and loaded, waiting for its login; the DVR login's take asked
  // (LoginTakeBatch), whose answer decrypts the password and opens the DVR link
  // (DvrLoginAnswered); the workstations' port opened (false, logged, when it
  // cannot be); the clock synchronisation started.
  struct DvrLogin {
    LoginHolder holder;
    bool taken = false;
    bool passwordUnusable = false;  // taken, then given back: its password cannot be used
  };
  void KeepHostObjects(std::shared_ptr<HostObject> oExt, std::shared_ptr<HostObject> oOrvinta,
                       const std::shared_ptr<HostObject>& oADODB, const QStringList& sCmd);
  QString TakeConfiguration(const QStringList& sCmd);
  DvrLogin JoinLoginPool(const QStringList& sCmd);
  std::shared_ptr<frmDisplayTemplate> PrepareDisplayWindow(const QStringList& sCmd, const QString& head,
                                                           const DvrLogin& login);
  void StartDisplayWindow(frmDisplayTemplate& window, const QStringList& sCmd);
  void AskDvrLogin(const DvrLogin& login, const QString& head);
  // The take's answer: the login kept (its password decrypted, or given back when it cannot be used) and
  // the DVR link opened; given back at once when the window has gone or is closing.
  void DvrLoginAnswered(const LoginHolder& holder, LoginPoolAnswer answer, const QString& userName,
                        const QString& encryptedPassword, const LoginPoolLook& look, const QString& head);
  void LogWindowUser(const QString& head, const frmDisplayTemplate& window) const;
  bool ConnectWorkstations(frmDisplayTemplate& window, const QStringList& sCmd, const QString& head);
  void StartClockSynchronisation(frmDisplayTemplate& window, const QStringList& sCmd, const QString& head);

  std::shared_ptr<frmDisplayTemplate> RequireWindow() const;
  // The window takes its logins again through this object's encryption object.
  void UseOwnEncryption(frmDisplayTemplate& window) const;
  // Grants hold the DVR for Client; a workstation may end only its own hold.
  void HoldRecordedMaterial(std::int16_t Client);
  bool WorkstationMayEndHold(const frmDisplayTemplate& window, const QString& head, std::int16_t Index) const;
  // A client's connection closed: its hold ends and its waiting requests go.
  void WorkstationClosed(std::int16_t Index);

  // Properties.
  std::shared_ptr<SocketComponent> m_oSocket;
  std::shared_ptr<HostObject> m_oParent;
  std::shared_ptr<HostObject> m_oEncryption;
  QString m_Version;
  QString m_ClassName;
  QString m_ID;
  std::uint16_t m_ServerPort = 0;
  bool m_blnTimeSyncInProcess = false;
  std::int32_t m_DVR_ID_DVR_Config = 0;
  bool m_Connected = false;
  bool m_ConnectedPlay = false;
  std::int32_t m_TimerCloseFormID = 0;

  // The DVR and its login.
  std::int16_t m_DVRCurrentIndex = 0;
  QString m_DVRName;
  QString m_DVRIP;
  QString m_GlobalAddressID;
  QString m_ServerUsername;
  QString m_ServerPassword;  // decrypted, in memory only
  bool startTold_ = false;   // the start got as far as the host hearing of a DVR without a login
  QString m_ComputerName;
  QString m_CameraGlobalAddressID;  // host address of the camera of the last alert

  // Per camera, 17 entries each once Connect has filled them.
  std::vector<QString> sIP;
  std::vector<std::uint16_t> iPortUnit;
  std::vector<std::uint16_t> iPortLive;
  std::vector<std::int16_t> iCameraIndex;
  std::vector<std::int16_t> iCameraButtons = std::vector<std::int16_t>(16, 0);

  // Recorded material. The holder counts only while the window's
  // blnVideoRequestGranted is False: a time-out or reset frees the DVR without it.
  std::int16_t m_iVideoRequestClient = 0;  // the client that last asked for a current video file
  std::int16_t m_iHoldingClient = 0;       // the client of the last grant

  // Closing.
  bool m_blnDeviceFormCloseServer = false;
  // The windows marked for this object to unload, lowest first: an unload looks at those alone.
  std::set<std::int32_t> m_blnFormVideoUnloads;
  QTimer m_FormClosedTimer;

  DvrClockSync clockSync_{*this};
  LoginLeaseRenewal leaseRenewal_{[this] { return Window(); }};
  DvrDirectoryCache directory_;
  ClientErrorLog m_clientErrors;
};

// Makes the server object creatable by its ProgID.
void RegisterServerObject();

}  // namespace vistrand
