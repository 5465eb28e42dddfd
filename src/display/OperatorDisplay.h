#pragma once

#include <QObject>
#include <memory>

#include "display/AdministrationObject.h"
#include "display/CameraButtons.h"
#include "display/CameraSelection.h"
#include "display/CameraSequence.h"
#include "display/DisplayForm.h"
#include "display/DisplayLayout.h"
#include "display/LayoutMembers.h"

namespace vistrand {

// The operator's side of a display window: its designer controls, layout,
// camera selection, sequence and administration button, wired to the window's
// events. Activating the window runs Form_Activate; the first show centres it
// on its screen.
class OperatorDisplay : public QObject {
  Q_OBJECT

 public:
  explicit OperatorDisplay(const DisplayWindowParts& parts);
  ~OperatorDisplay() override;

  DisplayForm form;
  LayoutMembers members;
  CameraButtons buttons{form, members};
  DisplayLayout layout{form, members, buttons};
  CameraSequence sequence{form, members, layout, buttons};
  CameraSelection selection{form, members, layout, buttons};

  // Nothing in the system sets it.
  std::shared_ptr<AdministrationObject> oAdministration;
  void cmdAdmForm_Click();
  void mnuConsole_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectControls();
  bool centred_ = false;
};

}  // namespace vistrand
