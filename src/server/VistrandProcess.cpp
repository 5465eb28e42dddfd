#include "server/VistrandProcess.h"

#include <QCoreApplication>
#include <QEvent>

#include "com/ComponentFactory.h"
#include "com/HostReferences.h"
#include "display/ConsoleMenus.h"
#include "dvr/DisplayWindows.h"
#include "dvr/DvrUserPool.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "foundation/LogSwitches.h"
#include "foundation/OperatorScreen.h"
#include "hostdb/DatabaseState.h"
#include "server/HostHeartbeatRound.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"
#include "timesync/TimeZoneState.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand {

VistrandProcess::VistrandProcess() {
  // Made first, gone last: every other part may read a clock or show a message while it ends.
  Get<ProcessClocks>();
  Get<OperatorScreenHook>();
}

VistrandProcess::~VistrandProcess() {
  Teardown();
  DestroyParts();
}

LogSwitches& VistrandProcess::Switches() { return vistrand::Switches(); }
HostReferences& VistrandProcess::Host() { return vistrand::Host(); }
DvrEventRecord& VistrandProcess::UDTDVREvent() { return vistrand::UDTDVREvent(); }
std::vector<std::shared_ptr<frmDisplayTemplate>>& VistrandProcess::frmMain() { return vistrand::frmMain(); }
bool& VistrandProcess::G_blnDisplayForm() { return vistrand::G_blnDisplayForm(); }
ServerProcessState& VistrandProcess::ServerProcess() { return vistrand::ServerProcess(); }
DatabaseState& VistrandProcess::Database() { return vistrand::Database(); }
TimeZoneState& VistrandProcess::TimeZones() { return vistrand::TimeZones(); }
DvrUserPool& VistrandProcess::LoginPool() { return DatabaseUserPool(); }
ConsoleMenus& VistrandProcess::SharedConsoleMenus() { return vistrand::SharedConsoleMenus(); }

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

void VistrandProcess::ResetForTests() {
  Teardown();
  ServerProcess() = ServerProcessState{};
  G_blnDisplayForm() = false;
  UDTDVREvent() = DvrEventRecord{};
  ResetTimeZonesToProcessStart();
  ResetSwitchesToProcessStart();
  ComponentFactory::UnregisterAll();
}

VistrandProcess& Process() {
  auto* process = dynamic_cast<VistrandProcess*>(ProcessParts::Current());
  if (!process) NoProcessObject();
  return *process;
}

}  // namespace vistrand
