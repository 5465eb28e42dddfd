/*
 * Moves a window's views and live streams on a step whenever the DVR answers. A created view gets
 * its live stream begun; an ended stream may let a waiting form close or camera switch go on; a
 * deleted view may bring the close to its third step. Each method walks the elements in order and
 * remembers the VIEW value for the MESSAGE handling, which therefore counts on VIEW coming before
 * MESSAGE. The progress between answers lives in the window: its pane table, sCurrentViewName and
 * the close and switch flags.
 */
#include "dvr/ViewResponses.h"

#include "dvr/frmDisplayTemplate.h"
#include "dvrprotocol/DvrVocabulary.h"
#include "foundation/Trace.h"

namespace vistrand {

using namespace response_cases;
using namespace dvr_vocabulary;

namespace {
const QString kView = QStringLiteral("VIEW");
const QString kVS = QStringLiteral("VS");
const QString kChannel = QStringLiteral("CHANNEL");

// An exact, case-sensitive comparison: callers upper-case element names first, while
// HandlesResponse passes its value as it came.
bool IsOneOf(const QString& name, std::initializer_list<QString> names) {
  for (const QString& candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}
}  // namespace

bool ViewResponses::HandlesResponse(const QString& responseValue) const {
  return IsOneOf(responseValue,
                 {TagCreateView, TagMoveView, TagBeginLiveStream, TagEndLiveStream, TagDeleteView});
}

// False comes back only when a follow-up stream could not be begun, after a created view or in a
// camera switch; unknown or failed answers still give true. The last branch is for TagDeleteView,
// the one value of HandlesResponse not tested before it.
bool ViewResponses::Handle(frmDisplayTemplate& window, const ResponseElements& sResult,
                           const QString& sResponseOrg) {
  const QString value = sResult.Value(0).toUpper();
  if (value == TagCreateView) return CreateViewAnswer(window, sResult, sResponseOrg);
  if (value == TagMoveView) {
    MoveViewAnswer(window, sResult, sResponseOrg);
  } else if (value == TagBeginLiveStream) {
    BeginLiveStreamAnswer(window, sResult, sResponseOrg);
  } else if (value == TagEndLiveStream) {
    return EndLiveStreamAnswer(window, sResult, sResponseOrg);
  } else {
    DeleteViewAnswer(window, sResult, sResponseOrg);
  }
  return true;
}

bool ViewResponses::CreateViewAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                     const QString& sResponseOrg) {
  QString sLocalViewName;
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString name = sResult.Name(k).toUpper();
    if (name == kView) {
      sLocalViewName = sResult.Value(k);
      // Outlasts this answer, unlike sLocalViewName: EndLiveStreamAnswer tests it to choose the
      // next close step, and DeleteViewAnswer clears it.
      window.sCurrentViewName = sResult.Value(k);
    } else if (name == TagMessage) {
      if (sResult.Value(k).toUpper() == TagViewCreated) {
        // The pane is marked as created before its stream is asked for. With a MESSAGE ahead of
        // VIEW, both calls would get an empty name.
        window.TarsenViewPaneCurrent.UpdateTarsenViewPaneViewCreated(sLocalViewName, true);
        // Leaves at once, so the elements after this one are not looked at.
        if (!window.TarsenViewPaneCurrent.BeginLiveStreamC(sLocalViewName)) return false;
      } else {
        // P15 marks an unexpected message and P16 below an unexpected element name; the other
        // methods keep the same split with their own codes.
        CaseElse(window, QStringLiteral("TagCreateView, TagMessage"), sResult, k, sResponseOrg,
                 QStringLiteral("P15"));
      }
    } else if (!IsOneOf(name, {TagResponse, QStringLiteral("RESOLUTION"), QStringLiteral("TOP"),
                               QStringLiteral("LEFT"), QStringLiteral("HEIGHT"), QStringLiteral("WIDTH")})) {
      CaseElse(window, QStringLiteral("TagCreateView"), sResult, k, sResponseOrg, QStringLiteral("P16"));
    }
  }
  return true;
}

void ViewResponses::MoveViewAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                   const QString& sResponseOrg) {
  QString sLocalViewName;
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString name = sResult.Name(k).toUpper();
    if (name == TagMessage) {
      const QString message = sResult.Value(k).toUpper();
      if (message == TagSizePositionChanged) {
        TraceLine(window, TraceFields(QStringLiteral(") Case TagMoveView, TagSizePositionChanged"))(
                              u"sLocalViewName", sLocalViewName)(u"sCurrentViewName", window.sCurrentViewName)
                              .text());
        window.TarsenViewPaneCurrent.UpdateTarsenViewPaneViewSize(sLocalViewName, true);
      } else if (message == TagNoServerProvided) {
        // A known refusal, so it is traced together with the request and the response instead of
        // going to CaseElse; the pane's size state stays as it was.
        TraceLine(window, QStringLiteral(") ??? Error ###, Case TagMoveView, TagNoServerProvided") +
                              RequestAndResponse(window, sResponseOrg));
      } else {
        CaseElse(window, QStringLiteral("TagMoveView, TagMessage"), sResult, k, sResponseOrg,
                 QStringLiteral("P21"));
      }
    } else if (name == kView) {
      sLocalViewName = sResult.Value(k);
      window.sCurrentViewName = sResult.Value(k);
    } else if (!IsOneOf(name, {TagResponse, QStringLiteral("LEFT"), QStringLiteral("TOP"),
                               QStringLiteral("HEIGHT"), QStringLiteral("WIDTH")})) {
      CaseElse(window, QStringLiteral("TagMoveView"), sResult, k, sResponseOrg, QStringLiteral("P24"));
    }
  }
}

void ViewResponses::BeginLiveStreamAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                          const QString& sResponseOrg) {
  TraceLine(window, TraceFields(QStringLiteral(") Case TagBeginLiveStream"))(u"blnDeviceFormCloseStep1",
                                                                             window.blnDeviceFormCloseStep1)(
                        u"blnSwitchCamera", window.blnSwitchCamera)(u"sResult(1, 0)", sResult.Value(0))
                        .text());
  QString sLocalViewName;
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString name = sResult.Name(k).toUpper();
    if (name == TagMessage) {
      if (sResult.Value(k).toUpper() == TagLiveStreamStarted) {
        TraceLine(window, TraceFields(QStringLiteral(") Case TagBeginLiveStream, TagLiveStreamStarted"))(
                              u"sCurrentViewName", window.sCurrentViewName)
                              .text());
        // Finds the pane by the name in this answer, not by sCurrentViewName, which may belong to
        // another view by now.
        window.TarsenViewPaneCurrent.UpdateTarsenViewPaneLiveStreamStarted(sLocalViewName, true);
        window.blnDisConnectedOnly = false;
        TraceLine(window, TraceFields(QStringLiteral(") DONE Case TagBeginLiveStream, TagLiveStreamStarted"))(
                              u"sCurrentViewName", window.sCurrentViewName)
                              .text());
      } else {
        CaseElse(window, QStringLiteral("TagBeginLiveStream, TagMessage"), sResult, k, sResponseOrg,
                 QStringLiteral("P25"));
      }
    } else if (name == kView) {
      sLocalViewName = sResult.Value(k);
      UDTTarsenViewPane& pane =
          window.TarsenViewPaneCurrent[window.TarsenViewPaneCurrent.GetPaneIndex(sLocalViewName)];
      // Copied as soon as VIEW is read, so it does not depend on the message: with IndexCamera 4,
      // IndexCameraLast becomes 4 even if the message is not TagLiveStreamStarted.
      pane.IndexCameraLast = pane.IndexCamera;
    } else if (!IsOneOf(name, {kChannel, kVS, TagResponse})) {
      CaseElse(window, QStringLiteral("TagBeginLiveStream"), sResult, k, sResponseOrg, QStringLiteral("P26"));
    }
  }
}

// One ended stream can set off two things, tested in this order: the next step of a form close,
// then a camera switch on pane 0.
bool ViewResponses::EndLiveStreamAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                        const QString& sResponseOrg) {
  QString sLocalViewName;
  ViewPaneTable& panes = window.TarsenViewPaneCurrent;
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString name = sResult.Name(k).toUpper();
    if (name == TagMessage) {
      if (sResult.Value(k).toUpper() != TagLiveStreamEnded) {
        CaseElse(window, QStringLiteral("TagEndLiveStream, TagMessage"), sResult, k, sResponseOrg,
                 QStringLiteral("P28"));
        // Everything below is for a stream that really ended; any other message must not advance
        // the close or start the switch.
        continue;
      }
      // Comes before CheckEndLiveStream, so that the check looks at the panes with this stream
      // already closed.
      panes.LiveStreamEndAndClose(sLocalViewName);
      if (window.blnDeviceFormCloseStep1 && panes.CheckEndLiveStream(2)) {
        // Cleared before the step is called, so that a later TagLiveStreamEnded does not start the
        // same step again.
        window.blnDeviceFormCloseStep1 = false;
        // A name still set means a view is left, and the close goes through step 2. An empty name,
        // as after DeleteViewAnswer has cleared it, goes straight to step 3.
        if (!window.sCurrentViewName.isEmpty()) {
          window.DeviceFormCloseStep2();
        } else {
          window.DeviceFormCloseStep3();
        }
      }
      if (window.blnSwitchCamera) {
        // A camera switch of pane 0 waited for the old stream to end.
        window.blnSwitchCamera = false;
        // Both indexes are set before the new stream is asked for. With currentCamera 5,
        // IndexCameraNext and then IndexCamera become 5, and BeginLiveStreamB(0) starts from that;
        // when the DVR answers for this pane, BeginLiveStreamAnswer copies the 5 to
        // IndexCameraLast.
        panes[0].IndexCameraNext = window.currentCamera;
        panes[0].IndexCamera = panes[0].IndexCameraNext;
        if (!panes.BeginLiveStreamB(0)) return false;
      }
    } else if (name == kView) {
      sLocalViewName = sResult.Value(k);
    } else if (!IsOneOf(name, {kChannel, TagResponse, kVS})) {
      CaseElse(window, QStringLiteral("TagEndLiveStream"), sResult, k, sResponseOrg, QStringLiteral("P29"));
    }
  }
  return true;
}

// Only TagViewDeleted changes state. The other messages are logged, and leave the pane,
// sCurrentViewName and the close flag as they were.
void ViewResponses::DeleteViewAnswer(frmDisplayTemplate& window, const ResponseElements& sResult,
                                     const QString& sResponseOrg) {
  QString sLocalViewName;
  ViewPaneTable& panes = window.TarsenViewPaneCurrent;
  for (int k = 0; k <= sResult.UBound(); ++k) {
    const QString name = sResult.Name(k).toUpper();
    if (name == TagMessage) {
      const QString message = sResult.Value(k).toUpper();
      if (message == TagViewDeleted) {
        window.sCurrentViewName.clear();
        panes.UpdateTarsenViewPaneViewCreated(sLocalViewName, false);
        // The pane was updated just above, so the check takes this deletion into account. Step 3
        // follows only if a close is waiting in step 2; a view deleted at other times changes just
        // the table and the current name.
        if (panes.CheckViewDeleted() && window.blnDeviceFormCloseStep2) {
          window.blnDeviceFormCloseStep2 = false;
          window.DeviceFormCloseStep3();
        }
      } else if (message == TagViewDoesNotExist) {
        MainLogLine(window, QStringLiteral(") ??? Error ###, Case TagDeleteView, TagViewDoesNotExist") +
                                RequestAndResponse(window, sResponseOrg));
      } else if (message == TagEndLiveStreamBeforeDeletingView) {
        MainLogLine(window, QStringLiteral(
                                ") ??? Error ###, Case TagDeleteView, TagEndLiveStreamBeforeDeletingView") +
                                RequestAndResponse(window, sResponseOrg));
      } else {
        CaseElse(window, QStringLiteral("TagDeleteView, TagMessage"), sResult, k, sResponseOrg,
                 QStringLiteral("P31"));
      }
    } else if (name == kView) {
      sLocalViewName = sResult.Value(k);
    } else if (name != TagResponse) {
      CaseElse(window, QStringLiteral("TagDeleteView"), sResult, k, sResponseOrg, QStringLiteral("P32"));
    }
  }
}

}  // namespace vistrand
