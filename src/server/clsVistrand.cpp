/*
 * Sets up a server object when it is created and ties it to its display window and to the
 * process-wide state. Construction loads the configuration file, sets log switches and creates the
 * workstation socket. Later calls find the window through m_DVRCurrentIndex each time instead of
 * keeping a pointer: Window may give null, while RequireWindow raises a failure. SetCurrentDVR
 * publishes the same index for code that works on the current DVR.
 */
#include "server/clsVistrand.h"

#include "com/ComponentFactory.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/ConfigFile.h"
#include "foundation/Constants.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/LogSwitches.h"
#include "foundation/Trace.h"
#include "foundation/VistrandVersion.h"
#include "server/ComputerName.h"
#include "server/ServerProcessState.h"
#include "server/StatusText.h"
#include "server/clsVistrandText.h"

namespace vistrand {

clsVistrand::clsVistrand() {
  m_FormClosedTimer.setSingleShot(true);
  // The handler captures this without keeping the object alive; the timer is a member and goes
  // with the object, so it cannot fire afterwards.
  QObject::connect(&m_FormClosedTimer, &QTimer::timeout, [this] { TimerFormClosed_Timer(); });
  InitializeConstants();
  auto& switches = Switches();
  switches.ServerLogLevel = kServerLevel;
  LoadConfigFile(ConfigFilePath());

  m_Version = QString::fromLatin1(kVersion);
  LogServiceFile(QStringLiteral("Vistrand, Class_Initialize() Version=") + m_Version);
  LogDebug(kClassHead + QStringLiteral(", Class_Initialize() Version=") + m_Version, 1);

  m_ClassName = kServerObjectProgId;
  switches.blnLogToServiceFile = true;
  switches.blnUnattended = true;

  m_ComputerName = ReadComputerName();
  LogDebug(kClassHead + QStringLiteral(", Class_Initialize() ComputerName=") + m_ComputerName, kServerLevel);

  LogDebug(QStringLiteral("Vistrand, Class_Initialize() Set oSocket = \"") + kSocketServerProgId + u'"',
           kServerLevel);
  const bool created = Trap(
      ProcedureText(u"Vistrand", u"Class_Initialize"),
      [&] { m_oSocket = ComponentFactory::CreateAs<SocketComponent>(kSocketServerProgId); },
      [](CaughtFailure& failure) {
        failure.description = QStringLiteral("Can't Create Object for MorvaneWinSockServer.dll");
      });
  // After a failure the object still exists, but without a socket, so users of oSocket() must
  // allow for null.
  if (!created) return;
  if (!m_oSocket)
    LogAlwaysEventFile(QStringLiteral("Vistrand, Class_Initialize() ERROR, Can't create oSocket Object"));
  else
    LogDebug(QStringLiteral("Vistrand, Class_Initialize() Create oSocket Object OK"), kServerLevel);
  LogDebug(kClassHead + QStringLiteral(", Class_Initialize() END"), kServerLevel);
}

clsVistrand::~clsVistrand() {
  // sIP stays empty until Connect fills it, so an object that never connected logs an empty
  // address.
  LogDebug(QStringLiteral("--- ") + kClassHead + QStringLiteral(", Class_Terminate(") + m_ID +
               QStringLiteral("), ") + m_DVRName + u'(' + (sIP.empty() ? QString() : sIP[0]) +
               QStringLiteral(") ---"),
           kServerLevel);
}

void clsVistrand::SetEncryptionObject(std::shared_ptr<HostObject> encryption) {
  m_oEncryption = std::move(encryption);
  if (const auto window = Window()) UseOwnEncryption(*window);
}

void clsVistrand::UseOwnEncryption(frmDisplayTemplate& window) const {
  if (m_oEncryption) {
    window.OwnUserPool = DatabaseUserPoolDecryptingWith(m_oEncryption);
    window.UserPool = window.OwnUserPool.get();
  } else if (window.OwnUserPool) {
    // UserPool only points at a pool and does not own it, so it moves to the process's pool before
    // the own one is let go; the other order could leave it dangling.
    window.UserPool = &DatabaseUserPool();
    window.OwnUserPool.reset();
  }
}

void clsVistrand::SetCurrentDVR() { ServerProcess().g_DVRCurrent = m_DVRCurrentIndex; }

void clsVistrand::SetConnected(bool value) {
  // Only the change from disconnected to connected refreshes the names; setting true again while
  // connected starts no second read.
  if (value && !m_Connected) directory_.Refresh();
  m_Connected = value;
}

QString clsVistrand::FirstAddress() const {
  // Indexing an empty vector is undefined behaviour, so a call before Connect has filled the
  // addresses raises a failure instead.
  if (sIP.empty()) Raise(QStringLiteral("Subscript out of range: sIP(0)"));
  return sIP[0];
}

std::uint16_t clsVistrand::FirstPortUnit() const {
  if (iPortUnit.empty()) Raise(QStringLiteral("Subscript out of range: iPortUnit(0)"));
  return iPortUnit[0];
}

TimeSyncSettings clsVistrand::WindowTimeSyncSettings() const {
  const auto window = RequireWindow();
  return {window->blnTimeSyncEnabled, window->iTimeSyncInterval, window->TimeZone};
}

std::shared_ptr<frmDisplayTemplate> clsVistrand::Window() const { return DisplayWindowAt(m_DVRCurrentIndex); }

std::shared_ptr<frmDisplayTemplate> clsVistrand::RequireWindow() const {
  auto window = Window();
  if (!window)
    Raise(QStringLiteral("Object variable not set: frmMain(") + QString::number(m_DVRCurrentIndex) + u')');
  return window;
}

bool clsVistrand::blnFormVideoUnloads(std::int32_t i) const { return m_blnFormVideoUnloads.contains(i); }

void clsVistrand::SetFormVideoUnloads(std::int32_t i, bool value) {
  // Negative indexes are dropped, so blnFormVideoUnloads(-1) stays false; marking 3 twice keeps
  // one entry, and one unmark clears it.
  if (i < 0) return;
  if (value) {
    m_blnFormVideoUnloads.insert(i);
  } else {
    m_blnFormVideoUnloads.erase(i);
  }
}

bool clsVistrand::ShowsMessages() const { return Switches().blnDebugMode; }

void clsVistrand::ShowMessage(const QString& message) {
  Trap(QStringLiteral("MorvaneWinSockClient, ShowMessage"), [&] {
    // Checked here too, since a caller with ready-made text does not pass through the template
    // overload's check.
    if (!Switches().blnDebugMode) return;
    AppendStatusLine(RequireWindow()->StatusBox(), message);
  });
}

void clsVistrand::ResetAllParameters() {
  // No trap of its own: a failure reaches the caller.
  ShowStatusText(QStringLiteral("ResetAllParameters(") + m_ID +
                 QStringLiteral(") RESET Vistrand parameters"));
  SetCurrentDVR();
  RequireWindow()->ResetParameters();
}

bool clsVistrand::SetRecordRate(std::int16_t, std::int16_t) {
  SetCurrentDVR();
  return false;
}

void RegisterServerObject() {
  // Held by a shared_ptr from the start, which shared_from_this needs.
  ComponentFactory::Register(kServerObjectProgId, [] { return std::make_shared<clsVistrand>(); });
}

}  // namespace vistrand
