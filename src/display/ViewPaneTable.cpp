#include "display/ViewPaneTable.h"

#include <algorithm>

#include "display/DisplayWindowBase.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"
#include "hostdb/DatabaseState.h"

namespace vistrand {

namespace {
constexpr int kLevel = 8;

void RaiseOutOfRange() { Raise(QStringLiteral("Subscript out of range")); }
}  // namespace

ViewPaneTable::ViewPaneTable(DisplayWindowBase& window) : window_(window) {}

UDTTarsenViewPane& ViewPaneTable::operator[](int index) {
  if (index < 0 || index >= kViews) RaiseOutOfRange();
  return views_[static_cast<std::size_t>(index)];
}

const UDTTarsenViewPane& ViewPaneTable::operator[](int index) const {
  if (index < 0 || index >= kViews) RaiseOutOfRange();
  return views_[static_cast<std::size_t>(index)];
}

int ViewPaneTable::PanesInUse() const { return std::clamp<int>(window_.TotalPanes, 0, kLivePanes); }

void ViewPaneTable::SetPaneParameters(std::int16_t iLocalPane, const QString& localIP,
                                      const QString& localLogicalName, std::int32_t localPortLiveVideo,
                                      const QString& localUserName, const QString& localPassword,
                                      std::int16_t localCamera) {
  Trap(kDisplayWindowModule + QStringLiteral(", SetPaneParameters"), [&] {
    UDTTarsenViewPane& pane = (*this)[iLocalPane];
    pane.IP = localIP;
    pane.LogicalName = localLogicalName;
    pane.Password = localPassword;
    pane.UserName = localUserName;
    pane.PortLiveVideo = localPortLiveVideo;
    pane.IndexCamera = localCamera;
    pane.IndexCameraLast = localCamera;
    pane.IndexCameraNext = localCamera;
  });
}

void ViewPaneTable::LiveStream() {
  Trap(ProcedureText(kDisplayWindowModule, u"LiveStream", window_.ID), [&] {
    Trace(kLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"LiveStream", window_.ID) +
                         QStringLiteral("BEGIN"))(u"TotalPanes", window_.TotalPanes)
          .end();
    });
    for (std::int16_t i = 0; i < PanesInUse(); ++i) LiveStreamB(i);
  });
}

bool ViewPaneTable::LiveStreamB(std::int16_t i) {
  return Trap(ProcedureText(kDisplayWindowModule, u"LiveStreamB", window_.ID), false, [&] {
    UDTTarsenViewPane& pane = (*this)[i];
    if (window_.sLogicalName == window_.sLogicalNameOrg && pane.IndexCameraLast != pane.IndexCameraNext &&
        EndLiveStreamB(i)) {
      window_.blnSwitchCamera = true;
      window_.sSwitchedCamera = QString::number(pane.IndexCameraNext);
      Trace(kLevel, [&] {
        return TraceFields(TraceHead(kDisplayWindowModule, u"LiveStreamB", window_.ID) +
                           QStringLiteral("Switch Camera"))(u"blnSwitchCamera", true)(u"sSwitchedCamera",
                                                                                      window_.sSwitchedCamera)
            .end();
      });
      return true;
    }
    const bool created = CreateView(i);
    if (!created) Database().lReturnCode = 20;  // the error code the stored-procedure runner also sets
    return created;
  });
}

bool ViewPaneTable::CreateView(std::int16_t i) {
  return Trap(ProcedureText(kDisplayWindowModule, u"CreateView", window_.ID), false, [&] {
    const UDTTarsenViewPane& pane = (*this)[i];
    if (pane.blnViewCreated && pane.IndexCamera >= 0) return BeginLiveStreamC(pane.ViewName);
    window_.DataStream(DvrRequest::CreateView(pane));
    return true;
  });
}

bool ViewPaneTable::ChangeView(std::int16_t& i) {
  return Trap(ProcedureText(kDisplayWindowModule, u"ChangeView", window_.ID), false, [&] {
    UDTTarsenViewPane& pane = (*this)[i];
    Trace(kLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"ChangeView", window_.ID) +
                         QStringLiteral("BEGIN ") + QStringLiteral(", TarsenViewPaneCurrent(") +
                         QString::number(i) + QStringLiteral(").blnViewCreated=") +
                         BoolText(pane.blnViewCreated))(u"IndexCamera", pane.IndexCamera)(u"blnSearchVideo",
                                                                                          false)
          .end();
    });
    if (!pane.blnViewCreated) {
      pane.IndexCamera = i;
      CreateView(i);
    }
    window_.DataStream(DvrRequest::MoveView(pane, GetHandleTime()));
    return true;
  });
}

bool ViewPaneTable::MoveViewMin(std::int16_t i) {
  return Trap(ProcedureText(kDisplayWindowModule, u"MoveViewMin", window_.ID), false, [&] {
    UDTTarsenViewPane& pane = (*this)[i];
    if (pane.blnViewCreated) {
      pane.blnViewSize = false;
      window_.DataStream(DvrRequest::MoveViewMin(pane, GetHandleTime()));
    }
    return true;
  });
}

bool ViewPaneTable::BeginLiveStreamB(std::int16_t i) {
  return Trap(ProcedureText(kDisplayWindowModule, u"BeginLiveStreamB", window_.ID), false, [&] {
    const UDTTarsenViewPane& pane = (*this)[i];
    Trace(kLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"BeginLiveStreamB", window_.ID) +
                         QStringLiteral("BEGIN") + QStringLiteral(", TarsenViewPaneCurrent(") +
                         QString::number(i) + QStringLiteral(").IndexCamera=") +
                         QString::number(pane.IndexCamera))(u"blnViewCreated", pane.blnViewCreated)
          .end();
    });
    if (!pane.blnViewCreated) return false;
    if (pane.IndexCamera + 1 > 0) window_.DataStream(DvrRequest::BeginLiveStream(pane, window_.sLogicalName));
    return true;
  });
}

bool ViewPaneTable::BeginLiveStreamC(const QString& view) {
  return Trap(ProcedureText(kDisplayWindowModule, u"BeginLiveStreamC", window_.ID), false, [&] {
    if (const int i = IndexOfView(view, kLivePanes); i >= 0) BeginLiveStreamB(static_cast<std::int16_t>(i));
    return true;
  });
}

bool ViewPaneTable::EndLiveStream() {
  return Trap(ProcedureText(kDisplayWindowModule, u"EndLiveStream", window_.ID), false, [&] {
    window_.blnEndLiveStreamSent = false;
    for (std::int16_t i = 0; i < PanesInUse(); ++i) {
      if (!EndLiveStreamB(i)) {
        ShowTarsenViewPane(35);
        return false;
      }
    }
    if (window_.blnInDeviceFormClose && !window_.blnEndLiveStreamSent) {
      if (!window_.sCurrentViewName.isEmpty()) {
        window_.DeviceFormCloseStep2();
      } else {
        window_.DeviceFormCloseStep3();
      }
    }
    return true;
  });
}

bool ViewPaneTable::EndLiveStreamB(std::int16_t i) {
  return Trap(ProcedureText(kDisplayWindowModule, u"EndLiveStreamB", window_.ID), false, [&] {
    UDTTarsenViewPane& pane = (*this)[i];
    if (pane.blnLiveStreamStarted) {
      if (pane.IndexCamera >= 0) {
        window_.DataStream(DvrRequest::EndLiveStream(pane, window_.sConnectedVS));
        window_.blnEndLiveStreamSent = true;
      }
      pane.IndexCamera = -1;
      pane.IndexCameraLast = -1;
      pane.IndexCameraNext = -1;
    } else {
      LiveStreamEndAndClose(pane.ViewName);
    }
    return true;
  });
}

bool ViewPaneTable::DeleteView() {
  return Trap(ProcedureText(kDisplayWindowModule, u"DeleteView", window_.ID), false, [&] {
    window_.blnDeleteViewSent = false;
    for (std::int16_t i = 0; i < PanesInUse(); ++i) {
      if (!DeleteViewB(i)) {
        ShowTarsenViewPane(36);
        return false;
      }
    }
    if (window_.blnInDeviceFormClose && !window_.blnDeleteViewSent && CheckViewDeleted()) {
      window_.blnDeviceFormCloseStep2 = false;
      window_.DeviceFormCloseStep3();
    }
    return true;
  });
}

bool ViewPaneTable::DeleteViewB(std::int16_t i) {
  return Trap(ProcedureText(kDisplayWindowModule, u"DeleteViewB", window_.ID), false, [&] {
    const UDTTarsenViewPane& pane = (*this)[i];
    if (pane.blnViewCreated && !pane.ViewName.isEmpty()) {
      window_.DataStream(DvrRequest::DeleteView(pane));
      window_.blnDeleteViewSent = true;
    }
    return true;
  });
}

int ViewPaneTable::IndexOfView(const QString& name, int views) const {
  for (int i = 0; i < views; ++i) {
    if (views_[static_cast<std::size_t>(i)].ViewName == name) return i;
  }
  return -1;
}

bool ViewPaneTable::UpdateTarsenViewPaneViewCreated(const QString& sLocalViewName, bool blnStatus) {
  return Trap(ProcedureText(kDisplayWindowModule, u"UpdateTarsenViewPaneViewCreated", window_.ID), false,
              [&] {
                if (const int i = IndexOfView(sLocalViewName, kViews); i >= 0)
                  (*this)[i].blnViewCreated = blnStatus;
                return true;
              });
}

bool ViewPaneTable::UpdateTarsenViewPaneLiveStreamStarted(const QString& sLocalViewName, bool blnStatus) {
  return Trap(ProcedureText(kDisplayWindowModule, u"UpdateTarsenViewPaneLiveStreamStarted", window_.ID),
              false, [&] {
                if (const int i = IndexOfView(sLocalViewName, kLivePanes); i >= 0) {
                  (*this)[i].blnLiveStreamStarted = blnStatus;
                  (*this)[i].blnEndLiveStream = !blnStatus;
                }
                return true;
              });
}

bool ViewPaneTable::UpdateTarsenViewPaneViewSize(const QString& sLocalViewName, bool blnStatus) {
  return Trap(ProcedureText(kDisplayWindowModule, u"UpdateTarsenViewPaneViewSize", window_.ID), false, [&] {
    if (const int i = IndexOfView(sLocalViewName, kLivePanes); i >= 0) (*this)[i].blnViewSize = blnStatus;
    return true;
  });
}

bool ViewPaneTable::UpdateTarsenViewPaneEndLiveStream(const QString& sLocalViewName) {
  return Trap(ProcedureText(kDisplayWindowModule, u"UpdateTarsenViewPaneEndLiveStream", window_.ID), false,
              [&] {
                if (const int i = IndexOfView(sLocalViewName, kLivePanes); i >= 0) {
                  (*this)[i].blnLiveStreamStarted = false;
                  (*this)[i].blnEndLiveStream = true;
                }
                return true;
              });
}

bool ViewPaneTable::LiveStreamEndAndClose(const QString& view) {
  return Trap(ProcedureText(kDisplayWindowModule, u"LiveStreamEndAndClose", window_.ID), false, [&] {
    UpdateTarsenViewPaneEndLiveStream(view);
    if ((window_.blnDeviceFormCloseStep1 || window_.blnConnectionFailed) && CheckEndLiveStream(3)) {
      window_.blnDeviceFormCloseStep1 = false;
      if (window_.blnConnectionFailed || view.isEmpty()) {
        window_.DeviceFormCloseStep3();
      } else {
        window_.DeviceFormCloseStep2();
      }
    }
    return true;
  });
}

std::int16_t ViewPaneTable::GetPaneIndex(const QString& sView) {
  return Trap(
      ProcedureText(kDisplayWindowModule, u"GetPaneIndex", window_.ID), std::int16_t{0},
      [&]() -> std::int16_t {
        if (const int i = IndexOfView(sView, kLivePanes); i >= 0) return static_cast<std::int16_t>(i);
        LogAlwaysEventFile(TraceFields(TraceHead(kDisplayWindowModule, u"GetPaneIndex", window_.ID) +
                                       QStringLiteral("??? ERROR"))(u"index2", kLivePanes)(u"sView", sView)
                               .end());
        return 0;
      });
}

bool ViewPaneTable::CheckEndLiveStream(std::int16_t tag) {
  return Trap(
      ProcedureText(kDisplayWindowModule, u"CheckEndLiveStream", window_.ID) + u'-' + QString::number(tag),
      false, [&] {
        for (int i = 0; i < PanesInUse(); ++i) {
          if (!views_[static_cast<std::size_t>(i)].blnEndLiveStream) return false;
        }
        return true;
      });
}

bool ViewPaneTable::CheckViewDeleted() {
  return Trap(ProcedureText(kDisplayWindowModule, u"CheckViewDeleted", window_.ID), false, [&] {
    for (int i = 0; i < PanesInUse(); ++i) {
      if (views_[static_cast<std::size_t>(i)].blnViewCreated) return false;
    }
    return true;
  });
}

void ViewPaneTable::ShowTarsenViewPane(std::int16_t tag) {
  Trap(ProcedureText(kDisplayWindowModule, u"ShowTarsenViewPane", window_.ID), [&] {
    for (int i = 0; i < kLivePanes; ++i) {
      const UDTTarsenViewPane& pane = views_[static_cast<std::size_t>(i)];
      Trace(kLevel, [&] {
        return TraceFields(kDisplayWindowModule + QStringLiteral(", ShowTarsenViewPane(") + window_.ID +
                           QStringLiteral(")-") + QString::number(tag) +
                           QStringLiteral(" TarsenViewPaneCurrent(") + QString::number(i) +
                           QStringLiteral(").IndexCamera=") + QString::number(pane.IndexCamera))(
                   u"ViewName", pane.ViewName)(u"blnLiveStreamStarted", pane.blnLiveStreamStarted)(
                   u"blnEndLiveStream", pane.blnEndLiveStream)
            .end();
      });
    }
  });
}

QString ViewPaneTable::GetHandleTime() {
  // The text of the seconds is cut before its fraction: whole seconds, never rounded up.
  return QString::number(CurrentLocalTime().time().msecsSinceStartOfDay() / 1000);
}

}  // namespace vistrand
