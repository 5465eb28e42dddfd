#pragma once

#include <memory>
#include <vector>

#include "foundation/ProcessParts.h"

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

// The process object of a program that runs server objects: it owns
// everything the whole process shares, and names it under the names the
// server object and its windows know it by. Each program's main builds it
// after the application object and lets it go before; a test builds its own.
// The layers below reach their parts through ProcessPart (foundation cannot
// name a server type); the constructor lists them in the order they are made,
// the destructor takes the process down (Teardown) and then the parts in the
// reverse order. Add new process-wide state as a part listed here, not as
// another free-standing static.
class VistrandProcess : public ProcessParts {
 public:
  VistrandProcess();
  ~VistrandProcess() override;

  LogSwitches& Switches();
  HostReferences& Host();
  DvrEventRecord& UDTDVREvent();
  const std::vector<std::shared_ptr<frmDisplayTemplate>>& frmMain();
  bool& G_blnDisplayForm();
  ServerProcessState& ServerProcess();
  DatabaseState& Database();
  TimeZoneState& TimeZones();
  DvrUserPool& LoginPool();
  ConsoleMenus& SharedConsoleMenus();
  // The component registry (ComponentFactory), the DVR passwords, the count of
  // unauthenticated connections and the other parts only their own layer
  // names are made on first use.

  // Takes the process's objects down while the application object still
  // exists: the workstation sockets and close timers, then the display windows
  // (and with them their DVR links), the server objects, the database
  // connections and the alarm outbox, the host's references and the console
  // menus. Nothing widget- or socket-backed is left for the parts' own
  // destruction. The destructor calls it; calling it twice does no harm.
  void Teardown();

  // The program's last step: Teardown, then exitCode back to main. Should a
  // worker thread still be in a call its stop did not wait out (a host
  // database that stopped answering), the process ends here with exitCode
  // instead, before the parts that thread reaches once its call returns are
  // destroyed; what it was writing is in a database made to survive a cut.
  int End(int exitCode);
};

// The process object in place; the program stops with a line on standard
// error when there is none (or it is not a VistrandProcess).
VistrandProcess& Process();

}  // namespace vistrand
