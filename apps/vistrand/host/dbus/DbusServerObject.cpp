/*
 * Carries D-Bus calls from the owning peer to a clsVistrand object and brings results or errors
 * back. Methods go through forward, which checks the caller, runs the body and turns a raised
 * failure into an error reply. Property accessors go straight to the server object, with
 * DbusPropertyAccess checking the owner before a write. Object paths received from the peer become
 * DbusHostObject proxies in hostObject, through which the server object can call back into the
 * peer's process.
 */
#include "host/dbus/DbusServerObject.h"

#include <QDBusMessage>

#include "foundation/ControlCharacters.h"
#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"
#include "host/dbus/DbusHostObject.h"
#include "host/dbus/DbusNames.h"
#include "server/clsVistrand.h"

namespace vistrand::host {

// The owner is the bus name that later calls are compared with and that host objects are addressed
// to. The parent path starts as the Nothing path, since no parent has been set through this
// object.
DbusServerObject::DbusServerObject(const QDBusConnection& connection, QString owner, QString path,
                                   std::shared_ptr<clsVistrand> server, QObject* parent)
    : QObject(parent),
      connection_(connection),
      owner_(std::move(owner)),
      path_(std::move(path)),
      server_(std::move(server)),
      parentPath_(kDbusNothingPath) {}

DbusServerObject::~DbusServerObject() = default;

// For an incoming call, message().service() is the sender's bus name. On false the error reply has
// already been sent, so the calling code just returns, and the value it returns does not reach the
// peer.
bool DbusServerObject::admitsCaller() const {
  if (!calledFromDBus() || message().service() == owner_) return true;
  sendErrorReply(QDBusError::AccessDenied, QStringLiteral("%1 belongs to another peer").arg(path_));
  return false;
}

// Does nothing for a direct call from within the program, which has no D-Bus message to answer.
void DbusServerObject::refuse(QDBusError::ErrorType type, const QString& text) const {
  if (calledFromDBus()) sendErrorReply(type, text);
}

void DbusServerObject::refuse(const QString& name, const QString& text) const {
  if (calledFromDBus()) sendErrorReply(name, text);
}

// The owner check comes first, so a foreign peer's call never reaches the server object. The
// fallback satisfies the C++ return type after a refusal or failure; the peer sees the error reply
// instead. A body may end up waiting in AwaitReply, whose event loop lets further bus calls enter
// this object before the first returns, so don't assume that state is unchanged across it.
template <typename Result, typename Body>
Result DbusServerObject::forward(const char* member, Result fallback, Body&& body) {
  if (!admitsCaller()) return fallback;
  return Trap([&] { return ProcedureText(u"Vistrand dbus", QString::fromLatin1(member), server_->ID()); },
              std::move(fallback), std::forward<Body>(body),
              [&](CaughtFailure& failure) {
                // The caller hears why before the line is written.
                refuse(QDBusError::NotSupported,
                       ShortSample(failure.description, 4 * kDbusQuotedArgumentLimit));
              });
}

// Gives a void body a dummy true result so that it shares the checks and failure handling above.
template <typename Body>
void DbusServerObject::forward(const char* member, Body&& body) {
  forward(member, true, [&] {
    body();
    return true;
  });
}

// An empty path or "/" gives null. Otherwise the proxy is addressed to owner_, not to the current
// caller, and each call makes a new one, so two proxies for the same path are different pointers.
std::shared_ptr<HostObject> DbusServerObject::hostObject(const QDBusObjectPath& path) const {
  if (path.path().isEmpty() || path.path() == kDbusNothingPath) return nullptr;
  return std::make_shared<DbusHostObject>(connection_, owner_, path);
}

// --- Properties: plain stored values of the server object.

QDBusObjectPath DbusServerObject::oSocket() const {
  // D-Bus has no null object path, so a missing socket is reported as "/". With a socket, an
  // object at /x/1 answers /x/1/oSocket.
  return QDBusObjectPath(server_->oSocket() ? path_ + QStringLiteral("/oSocket") : kDbusNothingPath);
}
// These accessors make no owner check of their own. A new setter reached by another route than
// DbusPropertyAccess::Set would need one.
QString DbusServerObject::Version() const { return server_->Version(); }
void DbusServerObject::SetVersion(const QString& value) { server_->SetVersion(value); }
QString DbusServerObject::ClassName() const { return server_->ClassName(); }
void DbusServerObject::SetClassName(const QString& value) { server_->SetClassName(value); }
QString DbusServerObject::ID() const { return server_->ID(); }
void DbusServerObject::SetID(const QString& value) { server_->SetID(value); }
ushort DbusServerObject::ServerPort() const { return server_->ServerPort(); }
void DbusServerObject::SetServerPort(ushort value) { server_->SetServerPort(value); }
bool DbusServerObject::blnTimeSyncInProcess() const { return server_->blnTimeSyncInProcess(); }
void DbusServerObject::SetblnTimeSyncInProcess(bool value) { server_->SetblnTimeSyncInProcess(value); }
int DbusServerObject::DVR_ID_DVR_Config() const { return server_->DVR_ID_DVR_Config(); }
void DbusServerObject::SetDVR_ID_DVR_Config(int value) { server_->SetDVR_ID_DVR_Config(value); }
bool DbusServerObject::Connected() const { return server_->Connected(); }
void DbusServerObject::SetConnected(bool value) { server_->SetConnected(value); }
bool DbusServerObject::ConnectedPlay() const { return server_->ConnectedPlay(); }
void DbusServerObject::SetConnectedPlay(bool value) { server_->SetConnectedPlay(value); }
void DbusServerObject::SetoParent(const QDBusObjectPath& value) {
  // The parent is set first, because the next line asks the server object whether it now holds
  // one. If it does not, oParent reads as "/" whatever path was given.
  server_->SetoParent(hostObject(value));
  parentPath_ = QDBusObjectPath(server_->oParent() ? value.path() : kDbusNothingPath);
}
int DbusServerObject::TimerCloseFormID() const { return server_->TimerCloseFormID(); }
void DbusServerObject::SetTimerCloseFormID(int value) { server_->SetTimerCloseFormID(value); }

// --- Methods.

bool DbusServerObject::Connect(const QString& IP, const QString& portComm, const QString& PortLive) {
  // Over the bus, false is the server object's own answer; a refusal or a raised failure arrives
  // as an error instead.
  return forward("Connect", false, [&] { return server_->Connect(IP, portComm, PortLive); });
}
bool DbusServerObject::TimeSync() {
  return forward("TimeSync", false, [&] { return server_->TimeSync(); });
}
QDBusVariant DbusServerObject::TimeSyncTrigger() {
  // An empty value travels as an empty string: D-Bus has no empty variant.
  return forward("TimeSyncTrigger", QDBusVariant(QString()), [&] {
    const QVariant result = server_->TimeSyncTrigger();
    return QDBusVariant(result.isValid() ? result : QVariant(QString()));
  });
}
void DbusServerObject::UpdateTimeSyncParameters(short iTimeSyncInterval, bool blnTimeSyncEnabled) {
  forward("UpdateTimeSyncParameters",
          [&] { server_->UpdateTimeSyncParameters(iTimeSyncInterval, blnTimeSyncEnabled); });
}
bool DbusServerObject::GetVideoList(short iIndex, short Client, int lCamera, const QString& BeginTime,
                                    const QString& EndTime, const QString& Filename) {
  return forward("GetVideoList", false, [&] {
    return server_->GetVideoList(iIndex, Client, lCamera, BeginTime, EndTime, Filename);
  });
}
bool DbusServerObject::GetVideoRecorded(short iIndex, short Client, int lCamera, const QString& BeginTime,
                                        const QString& EndTime, const QString& Filename) {
  return forward("GetVideoRecorded", false, [&] {
    return server_->GetVideoRecorded(iIndex, Client, lCamera, BeginTime, EndTime, Filename);
  });
}
// The camera is a 16-bit number here, a 32-bit one in GetVideoRecorded and text in GetAlarmList.
// These types form the D-Bus signatures, so changing one breaks existing callers.
bool DbusServerObject::GetVideoRecorded2(short iIndex, short Client, short Camera, const QString& BeginTime,
                                         const QString& EndTime, const QString& Filename) {
  return forward("GetVideoRecorded2", false, [&] {
    return server_->GetVideoRecorded2(iIndex, Client, Camera, BeginTime, EndTime, Filename);
  });
}
bool DbusServerObject::GetAlarmList(short iIndex, short Client, const QString& Camera,
                                    const QString& BeginTime, const QString& EndTime,
                                    const QString& Filename) {
  return forward("GetAlarmList", false,
                 [&] { return server_->GetAlarmList(iIndex, Client, Camera, BeginTime, EndTime, Filename); });
}
bool DbusServerObject::CancelRetrieval(short iVideoRequestClient) {
  return forward("CancelRetrieval", false, [&] { return server_->CancelRetrieval(iVideoRequestClient); });
}
void DbusServerObject::Callback(short iEventType, short iEventID, const QString& sEventDescription) {
  forward("Callback", [&] { server_->Callback(iEventType, iEventID, sEventDescription); });
}
// The reply carries sData2 as a result. It is const here, so the peer gets back the text it sent.
QString DbusServerObject::CallBackForm(int lID, const QString& sData, const QString& sData2) {
  return forward("CallBackForm", sData2, [&] {
    server_->CallBackForm(lID, sData, sData2);
    return sData2;
  });
}
void DbusServerObject::ResetAllParameters() {
  forward("ResetAllParameters", [&] { server_->ResetAllParameters(); });
}
bool DbusServerObject::SetRecordRate(short iVideoRate, short iAlarmRate) {
  return forward("SetRecordRate", false, [&] { return server_->SetRecordRate(iVideoRate, iAlarmRate); });
}
bool DbusServerObject::Initialize(const QDBusObjectPath& oExt, const QDBusObjectPath& oOrvinta,
                                  const QStringList& sCmd, const QDBusObjectPath& oADODB,
                                  const QString& sID) {
  // The proxies are created inside the body, so none is made for a refused caller. Each of the
  // three paths may be "/" to pass null.
  return forward("Initialize", false, [&] {
    return server_->Initialize(hostObject(oExt), hostObject(oOrvinta), sCmd, hostObject(oADODB), sID);
  });
}
void DbusServerObject::DeviceFormClose() {
  forward("DeviceFormClose", [&] { server_->DeviceFormClose(); });
}
void DbusServerObject::IDVR_DVRSendEvent() {
  forward("IDVR_DVRSendEvent", [&] { server_->IDVR_DVRSendEvent(); });
}
void DbusServerObject::SynchronizeDVRClockPeriod() {
  forward("SynchronizeDVRClockPeriod", [&] { server_->SynchronizeDVRClockPeriod(); });
}
bool DbusServerObject::GenerateAlert(short Camera, const QString& sStartTime, short Duration,
                                     const QString& sAlarmType, int lAlertID, bool blnSaveInDB,
                                     int& lAlertIDOut, bool& blnSaveInDBOut) {
  // QtDBus sends non-const reference parameters as further results after the bool. They are filled
  // before forward so that they are set on every path, and they repeat the inputs: lAlertID 7
  // comes back as 7.
  lAlertIDOut = lAlertID;
  blnSaveInDBOut = blnSaveInDB;
  return forward("GenerateAlert", false, [&] {
    return server_->GenerateAlert(Camera, sStartTime, Duration, sAlarmType, lAlertID, blnSaveInDB);
  });
}
// Unlike CallBackForm, this sends no text back; the peer gets an empty reply.
void DbusServerObject::CallbackTarsen(int lID, const QString& sData, const QString& sData2) {
  forward("CallbackTarsen", [&] { server_->CallbackTarsen(lID, sData, sData2); });
}
void DbusServerObject::UpdateExternalTriggerParameters(const QList<bool>& blnLocalParameters,
                                                       const QStringList& sParameters) {
  forward("UpdateExternalTriggerParameters", [&] {
    // The server object works on local copies in the container types used for this call, so
    // changes it makes to them do not reach the peer.
    std::vector<bool> local(blnLocalParameters.cbegin(), blnLocalParameters.cend());
    QStringList parameters = sParameters;
    server_->UpdateExternalTriggerParameters(local, parameters);
  });
}
void DbusServerObject::DisplayFormClose(const QString& localFormID) {
  forward("DisplayFormClose", [&] { server_->DisplayFormClose(localFormID); });
}
// Only the server object is told. This wrapper stays as it is and keeps its share of the server
// object.
void DbusServerObject::UnloadForm() {
  forward("UnloadForm", [&] { server_->UnloadForm(); });
}
// Replies with sDescription unchanged, in the same way as CallBackForm does with sData2.
QString DbusServerObject::LogOrvintaEvent(const QString& localParentID, int localEventID,
                                          const QString& sMessage, const QString& sDescription) {
  return forward("LogOrvintaEvent", sDescription, [&] {
    server_->LogOrvintaEvent(localParentID, localEventID, sMessage, sDescription);
    return sDescription;
  });
}

}  // namespace vistrand::host
