#include "display/ConsoleMenus.h"

#include <QCoreApplication>

namespace vistrand {
namespace {

ConsoleMenus& Instance() {
  static ConsoleMenus menus;
  return menus;
}

}  // namespace

// Menus are widgets: they must go while the application still exists, not at
// static destruction after it.
void ReleaseSharedConsoleMenus() {
  ConsoleMenus& menus = Instance();
  menus.hConsoleMenu.reset();
  menus.hDeviceMenu[0].reset();
  menus.hDeviceMenu[1].reset();
  menus.hCameraMenu.reset();
  menus.hConsoleDiagnosticsMenu = menus.hConsoleHostAlarmMenu = menus.hConsoleDebugMenu = nullptr;
  menus.hDeviceHostAlarmMenu[0] = menus.hDeviceHostAlarmMenu[1] = menus.hCameraHostAlarmMenu = nullptr;
}

ConsoleMenus& SharedConsoleMenus() {
  static const bool releaseRegistered = [] {
    qAddPostRoutine(ReleaseSharedConsoleMenus);
    return true;
  }();
  (void)releaseRegistered;
  return Instance();
}

}  // namespace vistrand
