#include "server/VistrandProcess.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>

#include "com/HostReferences.h"
#include "display/ConsoleMenus.h"
#include "dvr/DisplayWindows.h"
#include "dvr/DvrTable.h"
#include "dvr/DvrUserPool.h"
#include "dvr/frmDisplayTemplate.h"
#include "eventloop/TickRegistry.h"
#include "eventloop/WorkerThread.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/LogState.h"
#include "foundation/LogSwitches.h"
#include "foundation/OperatorScreen.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/loginpool/TarsenUserPool.h"
#include "server/HostHeartbeatRound.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"
#include "timesync/TimeZoneState.h"
#include "watch/SiteWatch.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand {
namespace {

// Call site of the give-back of a login still held when the process is taken down (printed only).
constexpr std::int16_t kTeardownCallSite = 8;

}  // namespace

VistrandProcess::VistrandProcess() {
  // Made in this order and gone in the reverse: the clocks, the screen, the
  // log's switches and files, the watch and the DVR table outlive the database's workers, which log and
  // report to the watch while they stop, and so do the ticks, whose lease
  // renewal rounds the look-up worker answers.
  Get<ProcessClocks>();
  Get<OperatorScreenHook>();
  Get<LogSwitches>();
  Get<LogState>();
  Get<SiteWatch>();
  Get<DvrTable>();
  Get<TickRegistry>();
  Get<HostReferences>();
  Get<DatabaseState>();
  Get<TimeZoneState>();
  Get<DvrEventRecord>();
  Get<ServerProcessState>();
}

VistrandProcess::~VistrandProcess() {
  Teardown();
  DestroyParts();
}

LogSwitches& VistrandProcess::Switches() { return Get<LogSwitches>(); }
HostReferences& VistrandProcess::Host() { return Get<HostReferences>(); }
DvrEventRecord& VistrandProcess::UDTDVREvent() { return Get<DvrEventRecord>(); }
const std::vector<std::shared_ptr<frmDisplayTemplate>>& VistrandProcess::frmMain() {
  return vistrand::frmMain();
}
bool& VistrandProcess::G_blnDisplayForm() { return vistrand::G_blnDisplayForm(); }
ServerProcessState& VistrandProcess::ServerProcess() { return Get<ServerProcessState>(); }
DatabaseState& VistrandProcess::Database() { return Get<DatabaseState>(); }
TimeZoneState& VistrandProcess::TimeZones() { return Get<TimeZoneState>(); }
DvrUserPool& VistrandProcess::LoginPool() { return DatabaseUserPool(); }
ConsoleMenus& VistrandProcess::SharedConsoleMenus() { return Get<ConsoleMenus>(); }

void VistrandProcess::Teardown() {
  ServerProcessState& process = ServerProcess();
  // Workstations first: no command may reach a window that is going.
  for (const auto& server : process.ServerObjects)
    if (server && server->oSocket()) server->oSocket()->DeviceFormClose();
  process.closeFormTimers.clear();
  // A close the host asked for that ran out of time: the logins still held go
  // back once the windows' links are gone (another host may then log in at once).
  std::vector<HeldLogin> held;
  if (process.closing) {
    for (const auto& window : frmMain()) {
      if (window && window->blnVistrand && !window->blnUserReleased && !window->UserName.isEmpty())
        held.push_back({window->DVR_ID_DVR_Config, window->UserName, window->LeaseHolder});
    }
  }
  // The windows go from the event loop: let them go now, links and all.
  ClearDisplayWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!held.empty()) {
    const LoginReleaseBatch releases;
    for (const HeldLogin& login : held)
      ReleaseTarsenUser(login.dvrConfig, login.userName, kTeardownCallSite, login.holder);
  }
  process.ServerObjects.clear();
  FormClosedHolds().clear();
  HostHeartbeat().End();
  Database() = {};  // the outbox's worker ends; undelivered rows stay in its journal
  Host() = HostReferences{};
  ReleaseSharedConsoleMenus();
}

int VistrandProcess::End(int exitCode) {
  Teardown();
  if (const int left = WorkerThread::LeftRunning(); left > 0) {
    LogAlwaysEventFile(QStringLiteral("Vistrand, the process ends with ") + QString::number(left) +
                       QStringLiteral(" worker thread(s) still in a call that did not return"));
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  return exitCode;
}

VistrandProcess& Process() {
  auto* process = dynamic_cast<VistrandProcess*>(ProcessParts::Current());
  if (!process) NoProcessObject();
  return *process;
}

}  // namespace vistrand
