#include "display/CameraButtons.h"

#include <QPushButton>

#include "display/ButtonColors.h"
#include "display/DisplayForm.h"
#include "display/DisplayTrace.h"
#include "display/LayoutMembers.h"
#include "display/Twips.h"
#include "foundation/FailureTrap.h"

namespace vistrand {

CameraButtons::CameraButtons(DisplayForm& form, LayoutMembers& members) : form_(form), m_(members) {}

void CameraButtons::SetupCameraButtons(std::int16_t iTotalCameras) {
  const QString& id = form_.window.ID;
  Trap(ProcedureText(kDisplayWindowModule, u"SetupCameraButtons", id), [&] {
    const QPushButton& first = form_.CameraButton(0);
    const int left0 = Twips::FromPixels(first.x());
    const int top0 = Twips::FromPixels(first.y());
    for (int i = 1; i < m_.lastTotalCameras; ++i) form_.UnloadCameraButton(i);
    for (int i = 0; i < iTotalCameras; ++i) {
      form_.LoadCameraButton(i);
      QPushButton& button = form_.CameraButton(i);
      button.setVisible(true);
      button.setEnabled(true);
      ButtonColors::SetBackColor(button, ButtonColors::ButtonFace());
      button.setText(QString::number(i + 1));
      const int column = i % DisplayForm::kCamerasPerRow;
      const int row = (i - column) / DisplayForm::kCamerasPerRow;
      Twips::Place(button, left0 + column * DisplayForm::kCameraColumnStep,
                   top0 + row * DisplayForm::kCameraRowStep, DisplayForm::kCameraButtonWidth,
                   DisplayForm::kCameraButtonHeight);
    }
    m_.lastTotalCameras = iTotalCameras;
    Trace(kDisplayTraceLevel,
          [] { return kDisplayWindowModule + QStringLiteral(", ActivateCamera() DONE;"); });
  });
}

void CameraButtons::CameraColorTemp(std::int16_t Index, std::int16_t range) {
  const QString& id = form_.window.ID;
  Trace(kDisplayTraceLevel, [&] {
    return TraceFields(TraceHead(kDisplayWindowModule, u"CameraColorTemp", id) + QStringLiteral("BEGIN"))(
               u"Index", Index)(u"range", range)
        .end();
  });
  int k = 0;  // the loop position, for the log of a missing button
  const auto button = [&](int b) -> QPushButton& {
    if (!form_.CameraButtonLoaded(b)) {
      const QString camera = k >= 0 && k < static_cast<int>(m_.UDTPane.size())
                                 ? QString::number(m_.UDTPane[static_cast<std::size_t>(k)].Camera)
                                 : QString();
      LogAlwaysEventFile(QStringLiteral("UDTPane(%1).Camera=%2, cmdCamera.Count=%3")
                             .arg(k)
                             .arg(camera)
                             .arg(form_.CameraButtonCount()));
    }
    return form_.CameraButton(b);
  };
  Trap(ProcedureText(kDisplayWindowModule, u"CameraColorTemp", id), [&] {
    const std::int16_t totalCameras = form_.window.TotalCameras;
    for (k = 0; k < totalCameras; ++k) ButtonColors::SetBackColor(button(k), ButtonColors::ButtonFace());
    if (range != 0) {
      for (k = Index; k <= Index + range - 1; ++k)
        ButtonColors::SetBackColor(button(k >= totalCameras ? k - totalCameras : k), ButtonColors::Green());
    } else if (Index < totalCameras) {
      const std::int16_t camera = form_.window.TarsenViewPaneCurrent[Index].IndexCamera;
      if (camera >= 0 && camera < totalCameras)
        ButtonColors::SetBackColor(button(Index), ButtonColors::Green());
    }
  });
}

}  // namespace vistrand
