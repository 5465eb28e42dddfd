#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

namespace vistrand {
class clsVistrand;
class HostObject;
}  // namespace vistrand

namespace vistrand::host {

// One server object on the bus: the whole dispatch interface of clsVistrand
// (docs/dbus/org.vistrand.Vistrand.clsVistrand.xml), forwarded to the object.
// Only the peer that created it may call its methods and set its properties
// (DbusPropertyAccess serves the properties interface); the host's objects it
// is given are that peer's objects at the paths it names, whoever names them.
class DbusServerObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_PROPERTY(QDBusObjectPath oSocket READ oSocket)
  Q_PROPERTY(QString Version READ Version WRITE SetVersion)
  Q_PROPERTY(QString ClassName READ ClassName WRITE SetClassName)
  Q_PROPERTY(QString ID READ ID WRITE SetID)
  Q_PROPERTY(ushort ServerPort READ ServerPort WRITE SetServerPort)
  Q_PROPERTY(bool blnTimeSyncInProcess READ blnTimeSyncInProcess WRITE SetblnTimeSyncInProcess)
  Q_PROPERTY(int DVR_ID_DVR_Config READ DVR_ID_DVR_Config WRITE SetDVR_ID_DVR_Config)
  Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
  Q_PROPERTY(bool ConnectedPlay READ ConnectedPlay WRITE SetConnectedPlay)
  Q_PROPERTY(QDBusObjectPath oParent READ oParent WRITE SetoParent)
  Q_PROPERTY(int TimerCloseFormID READ TimerCloseFormID WRITE SetTimerCloseFormID)

 public:
  DbusServerObject(const QDBusConnection& connection, QString owner, QString path,
                   std::shared_ptr<clsVistrand> server, QObject* parent = nullptr);
  ~DbusServerObject() override;

  const QString& owner() const { return owner_; }
  const QString& path() const { return path_; }
  const std::shared_ptr<clsVistrand>& server() const { return server_; }

  // Inside a call from the bus: true when it may go on (it is not a D-Bus
  // call, or it comes from the owner); otherwise the caller is refused.
  bool admitsCaller() const;
  // Answers the call being served with an error.
  void refuse(QDBusError::ErrorType type, const QString& text) const;
  void refuse(const QString& name, const QString& text) const;

  QDBusObjectPath oSocket() const;
  QString Version() const;
  void SetVersion(const QString& value);
  QString ClassName() const;
  void SetClassName(const QString& value);
  QString ID() const;
  void SetID(const QString& value);
  ushort ServerPort() const;
  void SetServerPort(ushort value);
  bool blnTimeSyncInProcess() const;
  void SetblnTimeSyncInProcess(bool value);
  int DVR_ID_DVR_Config() const;
  void SetDVR_ID_DVR_Config(int value);
  bool Connected() const;
  void SetConnected(bool value);
  bool ConnectedPlay() const;
  void SetConnectedPlay(bool value);
  QDBusObjectPath oParent() const { return parentPath_; }
  void SetoParent(const QDBusObjectPath& value);
  int TimerCloseFormID() const;
  void SetTimerCloseFormID(int value);

 public slots:
  bool Connect(const QString& IP, const QString& portComm, const QString& PortLive);
  bool TimeSync();
  QDBusVariant TimeSyncTrigger();
  void UpdateTimeSyncParameters(short iTimeSyncInterval, bool blnTimeSyncEnabled);
  bool GetVideoList(short iIndex, short Client, int lCamera, const QString& BeginTime, const QString& EndTime,
                    const QString& Filename);
  bool GetVideoRecorded(short iIndex, short Client, int lCamera, const QString& BeginTime,
                        const QString& EndTime, const QString& Filename);
  bool GetVideoRecorded2(short iIndex, short Client, short Camera, const QString& BeginTime,
                         const QString& EndTime, const QString& Filename);
  bool GetAlarmList(short iIndex, short Client, const QString& Camera, const QString& BeginTime,
                    const QString& EndTime, const QString& Filename);
  bool CancelRetrieval(short iVideoRequestClient);
  void Callback(short iEventType, short iEventID, const QString& sEventDescription);
  QString CallBackForm(int lID, const QString& sData, const QString& sData2);
  void ResetAllParameters();
  bool SetRecordRate(short iVideoRate, short iAlarmRate);
  bool Initialize(const QDBusObjectPath& oExt, const QDBusObjectPath& oOrvinta, const QStringList& sCmd,
                  const QDBusObjectPath& oADODB, const QString& sID);
  void DeviceFormClose();
  void IDVR_DVRSendEvent();
  void SynchronizeDVRClockPeriod();
  bool GenerateAlert(short Camera, const QString& sStartTime, short Duration, const QString& sAlarmType,
                     int lAlertID, bool blnSaveInDB, int& lAlertIDOut, bool& blnSaveInDBOut);
  void CallbackTarsen(int lID, const QString& sData, const QString& sData2);
  void UpdateExternalTriggerParameters(const QList<bool>& blnLocalParameters, const QStringList& sParameters);
  void DisplayFormClose(const QString& localFormID);
  void UnloadForm();
  QString LogOrvintaEvent(const QString& localParentID, int localEventID, const QString& sMessage,
                          const QString& sDescription);

 private:
  // Runs a call on the server object; a failure it raises (a member the object
  // does not offer) goes back to the caller as a D-Bus error.
  template <typename Result, typename Body>
  Result forward(const char* member, Result fallback, Body&& body);
  template <typename Body>
  void forward(const char* member, Body&& body);
  std::shared_ptr<HostObject> hostObject(const QDBusObjectPath& path) const;

  QDBusConnection connection_;
  QString owner_;
  QString path_;
  std::shared_ptr<clsVistrand> server_;
  QDBusObjectPath parentPath_;
};

}  // namespace vistrand::host
