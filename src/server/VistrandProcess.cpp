#include "server/VistrandProcess.h"

#include <QCoreApplication>
#include <QEvent>

#include "com/HostReferences.h"
#include "display/ConsoleMenus.h"
#include "dvr/DisplayWindows.h"
#include "dvr/DvrTable.h"
#include "dvr/DvrUserPool.h"
#include "dvr/frmDisplayTemplate.h"
#include "eventloop/TickRegistry.h"
#include "foundation/Clock.h"
#include "foundation/LogState.h"
#include "foundation/LogSwitches.h"
#include "foundation/OperatorScreen.h"
#include "hostdb/DatabaseState.h"
#include "server/HostHeartbeatRound.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"
#include "timesync/TimeZoneState.h"
#include "watch/SiteWatch.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand {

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
std::vector<std::shared_ptr<frmDisplayTemplate>>& VistrandProcess::frmMain() { return vistrand::frmMain(); }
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
  // The windows go from the event loop: let them go now, links and all.
  frmMain().clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  process.ServerObjects.clear();
  FormClosedHolds().clear();
  HostHeartbeat().End();
  Database() = {};  // the outbox's worker ends; undelivered rows stay in its journal
  Host() = HostReferences{};
  ReleaseSharedConsoleMenus();
}

VistrandProcess& Process() {
  auto* process = dynamic_cast<VistrandProcess*>(ProcessParts::Current());
  if (!process) NoProcessObject();
  return *process;
}

}  // namespace vistrand
