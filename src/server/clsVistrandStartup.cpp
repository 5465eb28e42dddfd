#include <limits>
#include <optional>

#include "com/HostReferences.h"
#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DisplayWindows.h"
#include "dvr/DvrPasswords.h"
#include "dvr/DvrTable.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/LogSwitches.h"
#include "foundation/NumberText.h"
#include "foundation/Trace.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/HostDatabaseWorkers.h"
#include "hostdb/loginpool/LoginTakeBatch.h"
#include "hostdb/loginpool/TarsenUserPool.h"
#include "server/ComputerName.h"
#include "server/ConfigurationArray.h"
#include "server/HostHeartbeatRound.h"
#include "server/PortNumber.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"
#include "server/clsVistrandText.h"
#include "timesync/TimeSyncSettings.h"
#include "timesync/TimeZoneList.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand {
namespace {

using namespace configuration;

// The DVR's keep-alive period from its entry in seconds; none (the DVR's default) when empty.
std::optional<int> KeepAlivePeriodMs(const QString& seconds) {
  bool ok = false;
  const int value = seconds.toInt(&ok);
  if (!ok || value < 1 || value > 3600) return std::nullopt;
  return value * 1000;
}

void OpenSharedConnection(const std::shared_ptr<HostObject>& oADODB) {
  if (!oADODB) Raise(QStringLiteral("Object variable not set: oADODB"));
  const QString connectionString = oADODB->ConnectionString();
  // Every server object of the process shares one connection: the one open on this database is kept,
  // with the statements it has prepared, instead of opening another at each start.
  if (const auto& shared = Database().oConnection; shared && shared->IsOpenOn(connectionString)) {
    StartHostDatabaseWorkers(connectionString);
    return;
  }
  auto connection = std::make_shared<DatabaseConnection>();
  // The event loop's connection gives up quickly: every DVR and workstation waits while it waits.
  if (!connection->Open(connectionString, CallLimits::EventLoop()))
    Raise(QStringLiteral("The database connection cannot be opened"));
  Database().oConnection = std::move(connection);
  StartHostDatabaseWorkers(connectionString);
}

// The holder of this server object's DVR login: this process's own (a start again here first gives back
// what the ended process held).
LoginHolder ServerLoginHolder(const QString& computerName, const QString& serverId,
                              const QString& leaseEntry) {
  LoginHolder holder{LoginHolderName(computerName, serverId)};
  bool ok = false;
  const int seconds = leaseEntry.toInt(&ok);
  if (ok && seconds > 0) holder.leaseSeconds = seconds;
  return holder;
}

void SendNoLoginEvent(const QString& address, const QString& dvrName, const QString& dvrIP) {
  NewDvrEvent(kEventNoDvrLogin, CurrentLocalTime(), address, dvrName, dvrIP);
}

}  // namespace

bool clsVistrand::Initialize(std::shared_ptr<HostObject> oExt, std::shared_ptr<HostObject> oOrvinta,
                             const QStringList& sCmd, std::shared_ptr<HostObject> oADODB,
                             const QString& sID) {
  bool started = false;
  Trap(LateProcedureText(u"Vistrand", u"Initialize", m_ID), [&] {
    LogDebug(QStringLiteral("Vistrand, Initialize(") + sID + QStringLiteral(") BEGIN") +
                 QStringLiteral(", (oOrvinta Is Nothing)=") + BoolText(!oOrvinta) + u';',
             kServerLevel);
    KeepHostObjects(std::move(oExt), std::move(oOrvinta), oADODB, sCmd);
    const QString head = TakeConfiguration(sCmd);
    const DvrLogin login = JoinLoginPool(sCmd);
    const std::shared_ptr<frmDisplayTemplate> window = PrepareDisplayWindow(sCmd, head, login);
    StartDisplayWindow(*window, sCmd);
    // Asked once the window waits for it, whatever fails later in the start: the window keeps its DVR link.
    AskDvrLogin(login, head);
    if (!ConnectWorkstations(*window, sCmd, head)) return;
    // The host hears of a DVR without a login once the take is answered.
    startTold_ = true;
    StartClockSynchronisation(*window, sCmd, head);
    started = true;
    LogDebug(head + QStringLiteral("Done") + QStringLiteral(", Initialize=") + BoolText(true) + u';',
             kServerLevel);
  });
  return started;
}

void clsVistrand::KeepHostObjects(std::shared_ptr<HostObject> oExt, std::shared_ptr<HostObject> oOrvinta,
                                  const std::shared_ptr<HostObject>& oADODB, const QStringList& sCmd) {
  Host().oExt = std::move(oExt);
  Host().oOrvinta = std::move(oOrvinta);
  OpenSharedConnection(oADODB);
  auto& process = ServerProcess();
  process.sCommands = sCmd;
  process.sRemoteHost = ReadComputerName();
}

QString clsVistrand::TakeConfiguration(const QStringList& sCmd) {
  if (sCmd.size() < kConfigurationArraySize) Raise(QStringLiteral("Subscript out of range"));
  m_DVRIP = sCmd[kAddress];
  m_ID = sCmd[kIdPrefix] + u'-' + sCmd[kDvrIndex] + u'-' + sCmd[kListenPort];
  m_DVR_ID_DVR_Config = ToInteger32(sCmd[kConfigKey]);
  m_DVRCurrentIndex = ToInteger16(sCmd[kDvrIndex]);
  const QString head = TraceHead(u"Vistrand", u"Initialize", m_ID);
  LogDebug(head + QStringLiteral(", m_DVRCurrent=") + QString::number(m_DVRCurrentIndex) + u';',
           kServerLevel);

  if (m_oSocket) {
    if (m_DVRCurrentIndex == std::numeric_limits<std::int16_t>::max()) Raise(QStringLiteral("Overflow"));
    m_oSocket->set_m_DVRCurrent(static_cast<std::int16_t>(m_DVRCurrentIndex + 1));
  }
  m_DVRName = sCmd[kDvrName];
  m_GlobalAddressID = sCmd[kAddressId];
  directory_.Start(m_ID, m_DVRIP, Database().oConnection.get());
  WatchedDvrs().DvrStarted(m_ID, m_DVRName, m_DVRIP);
  return head;
}

clsVistrand::DvrLogin clsVistrand::JoinLoginPool(const QStringList& sCmd) {
  const QString& computerName = ServerProcess().sRemoteHost;
  DvrLogin login{ServerLoginHolder(computerName, m_ID, sCmd[kLoginLeaseSeconds])};
  HostHeartbeat().Join(m_DVR_ID_DVR_Config, login.holder.leaseSeconds, computerName);
  return login;
}

void clsVistrand::AskDvrLogin(const DvrLogin& login, const QString& head) {
  // Taken with the takes of the other DVRs starting now, in one transaction off the event loop; the DVR is
  // sent nothing until the take is stored.
  // What this server object held in a process that has ended (a kill -9) goes back first: no link of it
  // is left at the DVR, so the take may get it at once instead of waiting for its lease to lapse.
  LoginTakeBatch::Process().Ask(
      LoginTake{m_DVR_ID_DVR_Config, login.holder, ServerProcess().sRemoteHost, m_ID}, weak_from_this(),
      [self = weak_from_this(), holder = login.holder, head](LoginPoolAnswer answer, const QString& userName,
                                                             const QString& password,
                                                             const LoginPoolLook& look) {
        if (const auto server = self.lock())
          server->DvrLoginAnswered(holder, answer, userName, password, look, head);
      },
      // No login is taken once the process, or this server object's window, closes.
      [self = weak_from_this()] {
        const auto server = self.lock();
        const auto window = server ? server->Window() : nullptr;
        return !ServerProcess().closing && window && !window->ConnectRetry.closing();
      });
}

void clsVistrand::LogWindowUser(const QString& head, const frmDisplayTemplate& window) const {
  LogDebug(head + QStringLiteral(", frmMain(") + QString::number(m_DVRCurrentIndex) +
               QStringLiteral(").UserName=") + window.UserName + u';',
           kServerLevel);
}

void clsVistrand::DvrLoginAnswered(const LoginHolder& holder, LoginPoolAnswer answer, const QString& userName,
                                   const QString& encryptedPassword, const LoginPoolLook& look,
                                   const QString& head) {
  const std::shared_ptr<frmDisplayTemplate> window = Window();
  if (window) window->ConnectRetry.setTakeUnderWay(false);
  if (!window || !window->IsLoaded() || window->ConnectRetry.closing() || ServerProcess().closing ||
      window->LeaseHolder.name != holder.name) {
    // Closed (or closing) while the take was on its way: nothing is sent to the DVR with it.
    if (answer) ReleaseTarsenUser(m_DVR_ID_DVR_Config, userName, 0, holder);
    return;
  }
  Trap(LateProcedureText(u"Vistrand", u"Initialize", m_ID), [&] {
    DvrLogin login{holder};
    login.taken = static_cast<bool>(answer);
    LogDebug(head + QStringLiteral(", GetTarsenUser=") + BoolText(login.taken) +
                 QStringLiteral(", ServerUsername=") + userName + u';',
             kServerLevel);
    // Decrypted once, here, and kept locked in memory; a password that cannot
    // be used refuses the login: nothing is sent to the DVR with it.
    const auto clearPassword =
        login.taken ? ProcessDvrPasswords().Clear(encryptedPassword, m_oEncryption) : std::nullopt;
    login.passwordUnusable = login.taken && !clearPassword;
    QString kept = login.taken ? userName : QString();
    if (login.passwordUnusable) {
      LogAlwaysEventFile(head + QStringLiteral("??? ERROR, the password of DVR login ") + userName +
                         QStringLiteral(" (DVR_ID_DVR_Config=") + QString::number(m_DVR_ID_DVR_Config) +
                         QStringLiteral(") is empty or cannot be decrypted (see the DecryptData line): the "
                                        "login is given back and nothing is sent to this DVR until a login "
                                        "with a usable password is free;"));
      ReleaseTarsenUser(m_DVR_ID_DVR_Config, userName, 0, holder);
      login.taken = false;
      kept.clear();
    }
    m_ServerPassword = clearPassword.value_or(QString());
    m_ServerUsername = kept;
    WatchedDvrs().DvrLogin(m_ID, kept, login.taken ? holder.name : QString());
    window->ServerUsername = m_ServerUsername;
    window->ServerPassword = m_ServerPassword;
    window->UserName = m_ServerUsername;
    window->Password = m_ServerPassword;
    window->LeaseTakenMs = MonotonicMilliseconds();
    LogWindowUser(head, *window);
    // Without a login of its own the window sends nothing to the DVR and waits for one.
    window->blnUserReleased = !login.taken;
    // Refused: the window waits with this answer and the worker's look, no second take on the event loop.
    if (!login.taken)
      window->ConnectRetry.TakeRefused(login.passwordUnusable ? LoginPoolAnswer::Unusable : answer, look);
    window->MakeConnection();
    // A standby (every login held by a live host elsewhere) has said so in the main log: it is no fault.
    if (startTold_ && !login.taken && !login.passwordUnusable && !window->ConnectRetry.standby()) {
      SendNoLoginEvent(m_GlobalAddressID, m_DVRName, m_DVRIP);
      IDVR_DVRSendEvent();
    }
  });
}

std::shared_ptr<frmDisplayTemplate> clsVistrand::PrepareDisplayWindow(const QStringList& sCmd,
                                                                      const QString& head,
                                                                      const DvrLogin& login) {
  SetCurrentDVR();
  GrowFrmMain(m_DVRCurrentIndex);
  GrowServerObjects(m_DVRCurrentIndex);
  std::shared_ptr<frmDisplayTemplate> window = DisplayWindowAt(m_DVRCurrentIndex);
  if (!window) {
    window = frmDisplayTemplate::Create();
    SetDisplayWindow(m_DVRCurrentIndex, window);
  }
  UseOwnEncryption(*window);

  LogServiceFile(head + QStringLiteral("Create frmTemplate,") + QStringLiteral(" VendorID=") + sCmd[kVendor] +
                 QStringLiteral(", IP=") + sCmd[kAddress] + QStringLiteral(", Port Listen=") +
                 sCmd[kCommandPort] + QStringLiteral(", Port Listen=") + sCmd[kLivePort] +
                 QStringLiteral(", Port Listen=") + sCmd[kListenPort] + QStringLiteral(", DVR Name=") +
                 sCmd[kDvrName]);

  auto& switches = Switches();
  window->lPortSocket = PortNumber(sCmd[kListenPort]);
  switches.blnDebugMode = sCmd[kDebug] != QStringLiteral("0");
  if (switches.blnDebugMode) switches.DebugFlags = kDebugFlagShowWindow;
  window->blnDebugMode = switches.blnDebugMode;
  window->DebugFlags = switches.DebugFlags;
  window->oVistrand = shared_from_this();
  ServerProcess().ServerObjects[static_cast<std::size_t>(m_DVRCurrentIndex)] = shared_from_this();
  SetDisplayWindowID(m_DVRCurrentIndex, m_ID);
  LogDebug(head + QStringLiteral(", frmMain(") + QString::number(m_DVRCurrentIndex) +
               QStringLiteral(").ID=") + window->ID + u';',
           kServerLevel);
  window->DVRIP = sCmd[kAddress];
  window->DVRName = sCmd[kDvrName];
  window->ServerUsername = m_ServerUsername;
  window->LeaseHolder = login.holder;
  window->LeaseTakenMs = MonotonicMilliseconds();
  // From the take on, whatever fails later in the start: the window keeps its DVR link, so it keeps the
  // lease.
  leaseRenewal_.Start(m_ID, login.holder.leaseSeconds);
  window->ServerPassword = m_ServerPassword;
  window->iPortUnit = PortNumber(sCmd[kCommandPort]);
  window->IDWindow = ToInteger16(sCmd[kDvrIndex]);
  window->GlobalAddressID = sCmd[kAddressId];

  m_ServerPort = static_cast<std::uint16_t>(window->lPortSocket);
  return window;
}

void clsVistrand::StartDisplayWindow(frmDisplayTemplate& window, const QStringList& sCmd) {
  // No login yet: the window sends nothing to the DVR until the take is answered. Said before Connect,
  // whose caption loads the window and would make its first connection.
  window.blnUserReleased = true;
  window.ConnectRetry.setTakeUnderWay(true);
  Connect(sCmd[kAddress], sCmd[kCommandPort], sCmd[kLivePort]);
  if (const auto keepAlive = KeepAlivePeriodMs(sCmd[kKeepAliveSeconds]))
    window.TarsenAPI1->setKeepAlivePeriodMs(*keepAlive);
  window.Load();
  ShowMessage(QStringLiteral("Initialize(") + m_ID + QStringLiteral(") adddress=") + sCmd[kAddress] +
              QStringLiteral(", Control Port=") + sCmd[kCommandPort] + QStringLiteral(", Live Port=") +
              sCmd[kLivePort]);
  if (Switches().blnDebugMode)
    window.ShowForm();
  else
    window.HideForm();
}

bool clsVistrand::ConnectWorkstations(frmDisplayTemplate& window, const QStringList& sCmd,
                                      const QString& head) {
  if (!m_oSocket) {
    LogServiceFile(head + QStringLiteral("??? ERROR, oSocket Is Nothing"));
    return false;
  }
  const auto& switches = Switches();
  const QString& computerName = ServerProcess().sRemoteHost;
  LogServiceFile(head + QStringLiteral("oSocket.Connect() ") + QStringLiteral("\r\n\t") +
                 QStringLiteral("sRemoteHost=") + computerName + QStringLiteral(", DVR Name=") +
                 sCmd[kDvrName] + QStringLiteral(", sCommands(1)=") + sCmd[kAddress] +
                 QStringLiteral(", ServerPort=") + QString::number(m_ServerPort) +
                 QStringLiteral(", blnDebugMode=") + BoolText(switches.blnDebugMode));
  if (!m_oSocket->Connect(weak_from_this(), computerName, m_ServerPort, sCmd[kAddress], switches.LogLevelMask,
                          switches.blnDebugMode)) {
    // No workstation can reach this DVR: the start has failed, though the window keeps its DVR link.
    LogServiceFile(head + QStringLiteral("??? ERROR, oSocket.Connect() failed, ServerPort=") +
                   QString::number(m_ServerPort));
    return false;
  }
  m_oSocket->UpdateMainForm(QStringLiteral(": ") + sCmd[kAddress] + QStringLiteral(",  Port : ") +
                            QString::number(window.lPortSocket));
  m_oSocket->DebugModeOnOff(switches.blnDebugMode, switches.DebugFlags);
  return true;
}

void clsVistrand::StartClockSynchronisation(frmDisplayTemplate& window, const QStringList& sCmd,
                                            const QString& head) {
  const TimeSyncSettings timeSync =
      TimeSyncSettings::FromEntries(sCmd[kTimeSyncEnabled], sCmd[kTimeSyncInterval], sCmd[kTimeZone]);
  window.blnTimeSyncEnabled = timeSync.blnTimeSyncEnabled;
  window.iTimeSyncInterval = timeSync.iTimeSyncInterval;
  window.TimeZone = timeSync.TimeZone;
  GetTimeZoneList();
  LogDebug(head + QStringLiteral(", frmMain(") + QString::number(m_DVRCurrentIndex) +
               QStringLiteral(").blnTimeSyncEnabled=") + BoolText(window.blnTimeSyncEnabled) +
               QStringLiteral(", iTimeSyncInterval=") + QString::number(window.iTimeSyncInterval) +
               QStringLiteral(", TimeZone=") + window.TimeZone,
           kServerLevel);
  clockSync_.SynchronizeDVRClockPeriod();
}

bool clsVistrand::Connect(const QString& IP, const QString& portComm, const QString& PortLive) {
  bool connected = false;
  Trap(LateProcedureText(u"Vistrand", u"Connect", m_ID), [&] {
    const QString head = TraceHead(u"Vistrand", u"Connect", m_ID);
    LogDebug(head + QStringLiteral("IP=") + IP, kServerLevel);
    SetCurrentDVR();
    // The camera buttons keep no selected camera outside their window (their colours follow the panes),
    // so there is no shared selection to put back to 0 here.
    const std::uint16_t commandPort = PortNumber(portComm);
    const std::uint16_t livePort = PortNumber(PortLive);
    sIP.assign(17, QString());
    iPortUnit.assign(17, 0);
    iPortLive.assign(17, 0);
    iCameraIndex.assign(17, 0);
    for (std::size_t i = 0; i < 16; ++i) {
      sIP[i] = IP;
      iPortUnit[i] = commandPort;
      iPortLive[i] = livePort;
      iCameraIndex[i] = static_cast<std::int16_t>(i);
    }
    for (std::size_t i = 0; i < 16; ++i) iCameraButtons[i] = i < 8 ? static_cast<std::int16_t>(i) : -1;
    SetFormVideoUnloads(m_DVRCurrentIndex, false);

    const auto window = RequireWindow();
    window->blnVistrand = true;
    window->DVRIP = IP;
    window->DVRPortComm = portComm;
    window->DVRPortLive = PortLive;
    window->DVR_ID_DVR_Config = m_DVR_ID_DVR_Config;
    window->TotalPanes = 1;
    window->TotalCameras = 16;
    window->DVRName = m_DVRName;
    window->DVRDescription = QString();
    window->DVRVendor = QString();
    window->UserName = m_ServerUsername;
    window->Password = m_ServerPassword;
    LogWindowUser(head, *window);
    window->m_DVRCurrent = m_DVRCurrentIndex;
    window->sLogicalNameOrg = QStringLiteral("Vistrand") + u'-' + QString::number(m_DVRCurrentIndex);
    window->sLogicalName = window->sLogicalNameOrg;
    window->oParent = shared_from_this();
    window->blnDisplayForm = true;
    window->SetupIndexCamera(iCameraButtons, -1);
    window->SetCaption(QStringLiteral("Vistrand (") + m_Version + QStringLiteral("),  ") + IP +
                       QStringLiteral(" (") + QString::number(m_ServerPort) + u')');
    connected = true;
    LogDebug(head + QStringLiteral("DONE"), kServerLevel);
  });
  return connected;
}

}  // namespace vistrand
