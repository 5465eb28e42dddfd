#include "display/DisplayWindowBase.h"

#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"

namespace vistrand {

void DisplayWindowBase::SetupIndexCamera(const std::vector<std::int16_t>& iCameras, std::int16_t indexPane) {
  Trap(kDisplayWindowModule + QStringLiteral(", SetupIndexCamera"), [&] {
    Trace(8, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"SetupIndexCamera", ID))(
                 u"MaxSizeCamera", ViewPaneTable::kMaxSizeCamera)(u"TotalPanes", TotalPanes)(u"indexPane",
                                                                                             indexPane)
          .end();
    });
    for (std::size_t i = 0; i < iPaneStartCamera.size(); ++i) {
      if (indexPane == -1) {
        if (i >= iCameras.size()) Raise(QStringLiteral("Subscript out of range"));
        iPaneStartCamera[i] = iCameras[i];
      } else if (static_cast<int>(i) == indexPane) {
        if (i >= iCameras.size()) Raise(QStringLiteral("Subscript out of range"));
        iPaneStartCamera[i] = iCameras[i];
        break;
      }
    }
  });
}

}  // namespace vistrand
