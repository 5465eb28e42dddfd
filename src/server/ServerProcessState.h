#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vistrand {

class clsVistrand;

// What every server object of the process shares. The rest of the process's
// shared state lives beside its own subsystem; VistrandProcess names it all.
struct ServerProcessState {
  // The server object of each DVR, by DVR index; it only ever grows.
  std::vector<std::shared_ptr<clsVistrand>> ServerObjects;
  // The DVR of the server object that last ran a public method.
  std::int16_t g_DVRCurrent = 0;
  // The configuration array of the last Initialize.
  QStringList sCommands;
  // This computer's name, as the socket component is told.
  QString sRemoteHost;
  // The reply text of the last workstation command handled in the process.
  QString sReply;
  // The armed close timers, by the identifier handed out for them, each with
  // the DVR index of the server object that armed it (-1: none named).
  struct CloseFormTimer {
    std::unique_ptr<QTimer> timer;
    std::int32_t armedBy = -1;
  };
  std::map<std::int32_t, CloseFormTimer> closeFormTimers;
  // The main log has said that the host database gives no list of a DVR's
  // cameras and that they are read one by one (once for the process, not per DVR).
  bool cameraListMissingSaid = false;
  // The host closes every server object of the process (ProcessClosingBegins):
  // no session takes a DVR login again, and one whose lease is in doubt is closed for good.
  bool closing = false;
  // Told of every event record a server object sends its workstations (the
  // built-in host keeps them in its event history); may be empty.
  std::function<void(const QString& serverId, const QString& record)> workstationEventSent;
};

// Server objects waiting to relay "Form Closed": the host may drop them
// meanwhile, so the wait holds them here rather than in the object itself (a
// cycle that would outlive a wait that never ends). Never destroyed, so that a
// hold left at exit ends no object during static destruction; the teardown
// lets them go.
std::vector<std::shared_ptr<clsVistrand>>& FormClosedHolds();
ServerProcessState& ServerProcess();

// The host is about to close every server object, a slice at a time: from now
// on no window connects again (its retries and standby looks end), so that
// no DVR login is taken during the close, whatever ends a session before its own close comes.
void ProcessClosingBegins();

// The ID of the server object that last ran a public method (g_DVRCurrent's); empty when there is none.
QString CurrentServerId();

// Grows ServerObjects so that index exists, keeping its entries. An index
// outside 0 to 32767 raises a Failure ("Subscript out of range").
void GrowServerObjects(std::int32_t index);

}  // namespace vistrand
