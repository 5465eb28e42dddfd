#pragma once

#include <memory>
#include <vector>

namespace vistrand {

class ConsoleMenus;
class DvrUserPool;
class frmDisplayTemplate;
struct DatabaseState;
struct DvrEventRecord;
struct HostReferences;
struct LogSwitches;
struct ServerProcessState;
struct TimeZoneState;

// Everything the whole process shares, under the names the server object and
// its windows know it by.
//
// The design is layered: each value is kept beside the subsystem that owns it,
// because a lower layer reaches its own value without naming a layer above
// (foundation cannot name a server type). This aggregate sits at the top and
// is the one place that names them all, resets them for a test and takes them
// down in order before the application object ends. Add new process-wide
// state here, not as another free-standing static.
class VistrandProcess {
 public:
  LogSwitches& Switches();
  HostReferences& Host();
  DvrEventRecord& UDTDVREvent();
  std::vector<std::shared_ptr<frmDisplayTemplate>>& frmMain();
  bool& G_blnDisplayForm();
  ServerProcessState& ServerProcess();
  DatabaseState& Database();
  TimeZoneState& TimeZones();
  DvrUserPool& LoginPool();
  ConsoleMenus& SharedConsoleMenus();
  // The component registry is ComponentFactory's: registered creators by ProgID.

  // Takes the process's objects down while the application object still
  // exists: the workstation sockets and close timers, then the display windows
  // (and with them their DVR links), the server objects, the database
  // connections and the alarm outbox, the host's references, the console menus
  // and the component registry. Nothing widget- or socket-backed is left for
  // static destruction. Calling it twice does no harm.
  void Teardown();

  // Teardown, then every value back as at process start, for the next test.
  void ResetForTests();
};

VistrandProcess& Process();

}  // namespace vistrand
