#include "display/ConsoleMenus.h"

#include "foundation/ProcessParts.h"

namespace vistrand {
namespace {

ConsoleMenus& Instance() { return ProcessPart<ConsoleMenus>(); }

}  // namespace

// Menus are widgets: the process object lets them go while the application
// still exists.
void ReleaseSharedConsoleMenus() {
  ConsoleMenus* made = FindProcessPart<ConsoleMenus>();
  if (!made) return;
  ConsoleMenus& menus = *made;
  menus.hConsoleMenu.reset();
  menus.hDeviceMenu[0].reset();
  menus.hDeviceMenu[1].reset();
  menus.hCameraMenu.reset();
  menus.hConsoleDiagnosticsMenu = menus.hConsoleHostAlarmMenu = menus.hConsoleDebugMenu = nullptr;
  menus.hDeviceHostAlarmMenu[0] = menus.hDeviceHostAlarmMenu[1] = menus.hCameraHostAlarmMenu = nullptr;
}

ConsoleMenus& SharedConsoleMenus() { return Instance(); }

}  // namespace vistrand
