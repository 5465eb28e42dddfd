/*
 * Arranges the camera panes of the display window. Form_Activate sets the caption and, through
 * UISetup, performs the first layout; SetPanes then switches between one large pane and a grid,
 * and the size handlers resize a single pane. Pane geometry lives in the window's
 * TarsenViewPaneCurrent table: a move writes the new place into the pane's record and then has the
 * table act on that pane number. The pane count iPane and the size iPlayerSize in LayoutMembers
 * tie the handlers together, since zooming works only while iPane is 1.
 */
#include "display/DisplayLayout.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "components/dvrcontrol/TarsenApi.h"
#include "display/ButtonColors.h"
#include "display/CameraButtons.h"
#include "display/DisplayForm.h"
#include "display/DisplayTrace.h"
#include "display/LayoutMembers.h"
#include "foundation/FailureTrap.h"
#include "foundation/VistrandVersion.h"

namespace vistrand {

DisplayLayout::DisplayLayout(DisplayForm& form, LayoutMembers& members, CameraButtons& buttons)
    : form_(form), m_(members), buttons_(buttons) {}

// May run repeatedly: the version and caption are set afresh each time, while UISetup does its
// layout only once. blnNotFirstTime is set without looking at the result of UISetup.
void DisplayLayout::Form_Activate() {
  DisplayWindowBase& w = form_.window;
  Trap(kDisplayWindowModule + QStringLiteral(", Form_Activate"), [&] {
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"Form_Activate", w.ID) + QStringLiteral("BEGIN"))(
                 u"blnNotFirstTime", w.blnNotFirstTime)
          .end();
    });
    m_.Version = QString::fromLatin1(kVersion);
    const QString caption = w.sLogicalNameOrg + QStringLiteral(" - ") + form_.DVRName +
                            QStringLiteral("     (") + m_.Version + u')';
    form_.form.setWindowTitle(caption);
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"Form_Activate", w.ID))(u"Me.Caption", caption)
          .end();
    });
    UISetup();
    w.blnNotFirstTime = true;
    Trace(kDisplayTraceLevel,
          [&] { return TraceHead(kDisplayWindowModule, u"Form_Activate", w.ID) + QStringLiteral("DONE"); });
  });
}

bool DisplayLayout::UISetup() {
  DisplayWindowBase& w = form_.window;
  const bool done = Trap(ProcedureText(kDisplayWindowModule, u"UISetup", w.ID), false, [&] {
    const QString head =
        kDisplayWindowModule + QStringLiteral(", UISetup(") + w.ID + QStringLiteral(")-") + form_.IdParent;
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(head + QStringLiteral(" BEGIN"))(u"sLogicalName", w.sLogicalName)(
                 u"blnUISetup", m_.blnUISetup)(u"MaxSizeCamera", ViewPaneTable::kMaxSizeCamera)(
                 u"MaxCameras", ViewPaneTable::kMaxCameras)(u"TotalCameras", w.TotalCameras)(
                 u"blnExplorerRefresh", m_.blnExplorerRefresh)(u"blnExplorer", w.blnExplorer)(
                 u"blnViewOnly", w.blnViewOnly)(u"TotalPanes", w.TotalPanes)(u"TotalPanesExplorer",
                                                                             m_.TotalPanesExplorer)
          .end();
    });
    // blnUISetup is set only after FirstLayout returns, so a layout that fails is tried again on
    // the next call.
    if (!m_.blnUISetup) FirstLayout();
    m_.blnUISetup = true;
    m_.blnExplorerRefresh = false;
    m_.blnSizeChanged = false;
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(head + QStringLiteral(" DONE"))(u"Me.Left", form_.FormLeft())(
                 u"Me.Top", form_.FormTop())(u"Me.Height", form_.FormHeight())(u"Me.Width", form_.FormWidth())
          .end();
    });
    return true;
  });
  // A failure leaves the body before its flags are cleared, so the two refresh requests are
  // dropped here as well.
  if (!done) {
    m_.blnExplorerRefresh = false;
    m_.blnSizeChanged = false;
  }
  return done;
}

void DisplayLayout::FirstLayout() {
  DisplayWindowBase& w = form_.window;
  ViewPaneTable& panes = w.TarsenViewPaneCurrent;
  form_.SetFormSize(kFormWidth, kFormHeight);
  form_.FrameButtons->hide();
  form_.lblStartTime->hide();
  form_.lblEndTime->hide();
  form_.txtStartTime->hide();
  form_.txtEndTime->hide();
  // At least one pane is needed, or the placing loop below would do nothing.
  if (w.TotalPanes < 1) w.TotalPanes = 1;

  const auto viewName = [&](int i) { return w.sLogicalName + QStringLiteral("-VIEW-") + QString::number(i); };
  // Marks the live panes as not streaming and names them by index: a logical name of DVR1 gives
  // DVR1-VIEW-0, DVR1-VIEW-1 and so on. The playback view is named the same way from its own
  // index.
  for (int i = 0; i < ViewPaneTable::kLivePanes; ++i) {
    UDTTarsenViewPane& pane = panes[i];
    pane.blnLiveStreamStarted = false;
    pane.blnEndLiveStream = true;
    pane.ViewName = viewName(i);
    pane.FormWidth = kFormWidth;
    pane.FormHeight = kFormHeight;
  }
  UDTTarsenViewPane& playback = panes[ViewPaneTable::kPlaybackView];
  playback.IndexCamera = 0;
  playback.ViewName = viewName(ViewPaneTable::kPlaybackView);
  playback.FormWidth = kFormWidth;
  playback.FormHeight = kFormHeight;
  PanePlace::Full().PutOn(playback);

  buttons_.SetupCameraButtons(w.TotalCameras);

  // Places only: a view is created with its geometry the first time it is moved into place.
  const int gridPanes = w.TotalPanes == 1 || w.TotalPanes == 4 || w.TotalPanes == 9 ? w.TotalPanes : 16;
  // A count without a grid of its own uses the sixteen-cell one: 6 panes take its first six cells.
  for (int i = 0; i < w.TotalPanes; ++i) {
    UDTTarsenViewPane& pane = panes[i];
    PanePlace::GridCell(gridPanes, i).PutOn(pane);
    pane.FormWidth = kFormWidth;
    pane.FormHeight = kFormHeight;
  }
  form_.TarsenAPI1.setLeft(75);
  form_.TarsenAPI1.setTop(1450);
  form_.TarsenAPI1.setWidth(9600);
  form_.TarsenAPI1.setHeight(7200);
}

// With one pane, the pane number is the camera number: SetPanes(1, 5) gives pane 5 the full area
// and minimises the other live panes. With more, panes from 0 up fill the grid. The result is
// false when the body fails.
bool DisplayLayout::SetPanes(std::int16_t Panes, std::int16_t& IndexCamera) {
  DisplayWindowBase& w = form_.window;
  return Trap(ProcedureText(kDisplayWindowModule, u"SetPanes", w.ID), false, [&] {
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"SetPanes", w.ID) + QStringLiteral("BEGIN"))(
                 u"Panes", Panes)(u"IndexCamera", IndexCamera)(
                 u"MaxSizeCamera", ViewPaneTable::kMaxSizeCamera)(u"lastTotalCameras", m_.lastTotalCameras)
          .end();
    });
    // Must be set first, since the button loop below and SetCameras read iPane rather than the
    // argument.
    m_.iPane = Panes;
    // CameraButton raises a Failure for a missing button, so buttons 0 to lastTotalCameras - 1
    // must be loaded. With several panes no single camera is selected, so their colours are reset;
    // with one pane CameraColorTemp handles the colour.
    for (int i = 0; i < m_.lastTotalCameras; ++i) {
      QPushButton& button = form_.CameraButton(i);
      if (m_.iPane > 1) ButtonColors::SetBackColor(button, ButtonColors::ButtonFace());
      button.setVisible(true);
    }
    if (Panes == 1) {
      buttons_.CameraColorTemp(IndexCamera, 0);
      MovePane(IndexCamera, PanePlace::Full());
    } else {
      const int shown = Panes == 4 ? 4 : Panes == 9 ? 9 : 16;
      for (int i = 0; i < shown; ++i) MovePane(static_cast<std::int16_t>(i), PanePlace::GridCell(shown, i));
      // No pane counts as clicked after a switch to a grid; PlayerSize reads -1 as pane 0.
      w.iPaneNumClicked = -1;
    }
    // For 4 panes this minimises pane 4 and up. For 6 it also takes back grid cells 6 to 15,
    // placed just above, leaving panes 0 to 5.
    for (int i = Panes == 1 ? 0 : Panes; i < ViewPaneTable::kLivePanes; ++i)
      if (Panes != 1 || i != IndexCamera) MinimisePane(static_cast<std::int16_t>(i));
    // A grid shows camera i in pane i, so any other assignment left in the records is overwritten.
    if (Panes > 1)
      for (int i = 0; i < ViewPaneTable::kLivePanes; ++i)
        w.TarsenViewPaneCurrent[i].IndexCamera = static_cast<std::int16_t>(i);
    SetCameras(2);
    Trace(kDisplayTraceLevel,
          [&] { return TraceHead(kDisplayWindowModule, u"SetPanes", w.ID) + QStringLiteral("DONE"); });
    return true;
  });
}

// The tag only labels the trace. Failures are trapped here, and SetPanes ignores the result, so
// they do not make SetPanes fail.
bool DisplayLayout::SetCameras(std::int16_t tag) {
  DisplayWindowBase& w = form_.window;
  return Trap(ProcedureText(kDisplayWindowModule, u"SetCameras", w.ID), false, [&] {
    const QString head = kDisplayWindowModule + QStringLiteral(", SetCameras(") + w.ID +
                         QStringLiteral(")-") + QString::number(tag);
    Trace(kDisplayTraceLevel,
          [&] { return TraceFields(head + QStringLiteral(" BEGIN"))(u"iPane", m_.iPane).end(); });
    if (m_.iPane != 1 && m_.iPane != 4 && m_.iPane != 9 && m_.iPane != 16) {
      // Each pane entry gets the DVR's address. With iPane 6 and four entries, 0 to 3 are filled
      // before index 4 raises the Failure.
      for (int i = 0; i < m_.iPane; ++i) {
        if (i >= static_cast<int>(m_.UDTPane.size())) Raise(QStringLiteral("Subscript out of range"));
        m_.UDTPane[static_cast<std::size_t>(i)].IP = w.DVRIP;
      }
    }
    Trace(kDisplayTraceLevel, [&] { return head + QStringLiteral(" DONE"); });
    return true;
  });
}

// A pane whose record already holds the place is left alone, so repeated calls cause no extra view
// change. The record must be written first, because ChangeView receives only the pane number.
void DisplayLayout::MovePane(std::int16_t i, const PanePlace& place) {
  ViewPaneTable& panes = form_.window.TarsenViewPaneCurrent;
  if (place.Holds(panes[i])) return;
  place.PutOn(panes[i]);
  std::int16_t pane = i;
  panes.ChangeView(pane);
}

// Follows the same pattern as MovePane, so a pane already minimised is not sent to MoveViewMin
// again.
void DisplayLayout::MinimisePane(std::int16_t i) {
  ViewPaneTable& panes = form_.window.TarsenViewPaneCurrent;
  if (PanePlace::Minimised().Holds(panes[i])) return;
  PanePlace::Minimised().PutOn(panes[i]);
  panes.MoveViewMin(i);
}

// Shared body of the three size handlers; handler is only the name used in traces and failure
// reports. The pane is put at 0,0 with the given size, and the size number is stored for the next
// zoom step.
void DisplayLayout::PlayerSize(QStringView handler, std::int16_t size, std::int16_t width,
                               std::int16_t height) {
  DisplayWindowBase& w = form_.window;
  Trap(ProcedureText(kDisplayWindowModule, handler, w.ID), [&] {
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, handler, w.ID) + QStringLiteral("BEGIN"))(
                 u"iPaneNumClicked", w.iPaneNumClicked)(u"iPlayerSize", m_.iPlayerSize)
          .end();
    });
    const std::int16_t pane = w.iPaneNumClicked < 0 ? std::int16_t{0} : w.iPaneNumClicked;
    m_.iPlayerSize = size;
    MovePane(pane, PanePlace{0, 0, width, height});
  });
}

// Each size doubles the one before in both directions and keeps the 4:3 shape. The large one
// equals the 9600 by 7200 that FirstLayout gives the DVR control.
void DisplayLayout::mnuSmall_Click() { PlayerSize(u"mnuSmall_Click", 1, 2400, 1800); }
void DisplayLayout::mnuMedium_Click() { PlayerSize(u"mnuMedium_Click", 2, 4800, 3600); }
void DisplayLayout::mnuLarge_Click() { PlayerSize(u"mnuLarge_Click", 3, 9600, 7200); }

// Does nothing unless a single pane is shown. The clamps stop the size at 3 and 1; at a limit, or
// with an unknown key, ZoomInOut applies the current size again and MovePane skips a place that
// has not changed.
void DisplayLayout::Toolbar1_ButtonClick(const QString& buttonKey) {
  Trap(ProcedureText(kDisplayWindowModule, u"Toolbar1_ButtonClick", form_.window.ID), [&] {
    if (m_.iPane != 1) return;
    if (buttonKey == QStringLiteral("Zoom Out")) {
      m_.iPlayerSize = std::min<std::int16_t>(m_.iPlayerSize + 1, 3);
    } else if (buttonKey == QStringLiteral("Zoom In")) {
      m_.iPlayerSize = std::max<std::int16_t>(m_.iPlayerSize - 1, 1);
    }
    ZoomInOut();
  });
}

// Turns the stored size number into a real pane size through the menu handlers. They write
// iPlayerSize back, so a value outside 1 to 3, such as 0, takes the default branch and becomes 3.
void DisplayLayout::ZoomInOut() {
  Trap(ProcedureText(kDisplayWindowModule, u"ZoomInOut", form_.window.ID), [&] {
    if (m_.iPane != 1) return;
    switch (m_.iPlayerSize) {
      case 1:
        mnuSmall_Click();
        break;
      case 2:
        mnuMedium_Click();
        break;
      default:
        mnuLarge_Click();
        break;
    }
  });
}

}  // namespace vistrand
