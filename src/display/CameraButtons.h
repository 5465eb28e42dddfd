#pragma once

#include <cstdint>

namespace vistrand {

class DisplayForm;
struct LayoutMembers;

// The row of camera buttons: loading one button per camera, and colouring the
// buttons of the cameras on view.
class CameraButtons {
 public:
  CameraButtons(DisplayForm& form, LayoutMembers& members);

  void SetupCameraButtons(std::int16_t iTotalCameras);
  // range 0: button Index when its pane shows a camera; otherwise the range
  // cameras from Index on, wrapping once past the last camera.
  void CameraColorTemp(std::int16_t Index, std::int16_t range);

 private:
  DisplayForm& form_;
  LayoutMembers& m_;
};

}  // namespace vistrand
