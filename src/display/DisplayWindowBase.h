#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "display/DisplayWindowModule.h"
#include "display/ViewPaneTable.h"
#include "dvrprotocol/DvrRequest.h"

namespace vistrand {

// The part of the display window that the live-video code works on: the pane
// table, the window members it reads and writes, and the window operations it
// calls back (the request exit and the closing steps it advances).
class DisplayWindowBase {
 public:
  DisplayWindowBase() = default;
  DisplayWindowBase(const DisplayWindowBase&) = delete;
  DisplayWindowBase& operator=(const DisplayWindowBase&) = delete;
  virtual ~DisplayWindowBase() = default;

  // The one way a request leaves the window.
  virtual void DataStream(const DvrRequest& sData) = 0;
  virtual void DeviceFormCloseStep2() = 0;
  virtual void DeviceFormCloseStep3() = 0;

  // Fills the start camera of every live pane (indexPane -1) or of one pane.
  void SetupIndexCamera(const std::vector<std::int16_t>& iCameras, std::int16_t indexPane);

  QString ID;
  QString DVRIP;
  std::int16_t TotalPanes = 0;
  std::int16_t TotalCameras = 0;
  QString sLogicalName;
  QString sLogicalNameOrg;
  QString sConnectedVS;

  // Live panes.
  std::int16_t currentCamera = 0;
  bool blnSwitchCamera = false;
  QString sSwitchedCamera;
  QString sCurrentViewName;
  bool blnEndLiveStreamSent = false;
  bool blnDeleteViewSent = false;
  std::array<std::int16_t, 16> iPaneStartCamera{};
  std::int16_t iPaneNumClicked = -1;

  // Closing sequence flags that the pane operations read and advance.
  bool blnInDeviceFormClose = false;
  bool blnDeviceFormCloseStep1 = false;
  bool blnDeviceFormCloseStep2 = false;
  bool blnConnectionFailed = false;

  bool blnNotFirstTime = false;
  // Window modes that nothing in the system sets; traces print them.
  bool blnExplorer = false;
  bool blnViewOnly = false;
  bool blnPlayForm = false;

  ViewPaneTable TarsenViewPaneCurrent{*this};
};

}  // namespace vistrand
