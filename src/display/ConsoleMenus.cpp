#include "display/ConsoleMenus.h"

#include <QCoreApplication>

namespace vistrand {
namespace {

ConsoleMenus& Instance() {
  static ConsoleMenus menus;
  return menus;
}

// Menus are widgets: they must go while the application still exists, not at
// static destruction after it.
void ReleaseMenus() {
  ConsoleMenus& menus = Instance();
  menus.hConsoleMenu.reset();
  menus.hDeviceMenu[0].reset();
  menus.hDeviceMenu[1].reset();
  menus.hCameraMenu.reset();
  menus.hConsoleDiagnosticsMenu = menus.hConsoleHostAlarmMenu = menus.hConsoleDebugMenu = nullptr;
  menus.hDeviceHostAlarmMenu[0] = menus.hDeviceHostAlarmMenu[1] = menus.hCameraHostAlarmMenu = nullptr;
}

}  // namespace

ConsoleMenus& SharedConsoleMenus() {
  static const bool releaseRegistered = [] {
    qAddPostRoutine(ReleaseMenus);
    return true;
  }();
  (void)releaseRegistered;
  return Instance();
}

}  // namespace vistrand
