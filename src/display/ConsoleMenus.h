#pragma once

#include <QMenu>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/MenuItem.h"
#include "foundation/RecordRate.h"

namespace vistrand {

// The vocabulary of the console, device and camera pop-up menus, the anchors
// that shape them and the menus built from them. Nothing shows these menus or
// handles their commands; they are built so that they exist.
struct ConsoleMenus {
  std::vector<UDTMenuItem> ConsoleMenuItems;
  std::vector<UDTMenuItem> CameraMenuItems;
  std::vector<UDTMenuItem> DeviceMenuItems;

  // Anchor entries, found by their texts while the tables are filled (-1 until found).
  std::int16_t iConsoleDebugMenu = -1;
  std::int16_t iConsoleScreenModeOnly = -1;
  std::int16_t iConsoleTurnOnDebugMode = -1;
  std::int16_t iConsoleDiagnostics = -1;
  std::int16_t iConsoleResetAllParameters = -1;
  std::int16_t iConsoleHostAlarm = -1;
  std::int16_t iConsoleGenerateHostAlarm = -1;
  std::int16_t iConsoleProperties = -1;
  std::int16_t iCameraHostAlarm = -1;
  std::int16_t iCameraGenerateHostAlarm = -1;
  std::int16_t iCameraProperties = -1;
  std::int16_t iDeviceHostAlarm = -1;
  std::int16_t iDeviceGenerateHostAlarm = -1;
  std::int16_t iDeviceProperties = -1;

  // The pop-up menus. A sub-menu belongs to the top menu that holds it.
  std::unique_ptr<QMenu> hConsoleMenu;
  QMenu* hConsoleDiagnosticsMenu = nullptr;
  QMenu* hConsoleHostAlarmMenu = nullptr;
  QMenu* hConsoleDebugMenu = nullptr;
  std::unique_ptr<QMenu> hDeviceMenu[2];
  QMenu* hDeviceHostAlarmMenu[2] = {nullptr, nullptr};
  std::unique_ptr<QMenu> hCameraMenu;
  QMenu* hCameraHostAlarmMenu = nullptr;

  // The DVR's record rates, loaded together with the menus.
  RecordRateTable RecordRates;
};

// The process's one set of console menus, shared by every display window.
ConsoleMenus& SharedConsoleMenus();

// Deletes the shared menus (they are widgets) while the application still
// exists; the next SharedConsoleMenus() builds none until they are loaded again.
void ReleaseSharedConsoleMenus();

}  // namespace vistrand
