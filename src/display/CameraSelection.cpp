#include "display/CameraSelection.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <cmath>
#include <limits>

#include "display/ButtonColors.h"
#include "display/CameraButtons.h"
#include "display/DisplayForm.h"
#include "display/DisplayLayout.h"
#include "display/DisplayTrace.h"
#include "display/LayoutMembers.h"
#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

// Nearest whole number, halves to even, like the platform's integer conversions.
std::int32_t RoundToLong(double value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max()))
    Raise(QStringLiteral("Overflow"));
  return static_cast<std::int32_t>(rounded);
}

std::int16_t RoundToInteger(double value) {
  const std::int32_t rounded = RoundToLong(value);
  if (rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max())
    Raise(QStringLiteral("Overflow"));
  return static_cast<std::int16_t>(rounded);
}

// A single-precision number as the platform prints it: up to 7 significant digits.
QString SingleText(float value) { return QString::number(value, 'g', 7); }

}  // namespace

CameraSelection::CameraSelection(DisplayForm& form, LayoutMembers& members, DisplayLayout& layout,
                                 CameraButtons& buttons)
    : form_(form), m_(members), layout_(layout), buttons_(buttons) {}

void CameraSelection::cmdCamera_Click(std::int16_t Index) {
  DisplayWindowBase& w = form_.window;
  Trap(ProcedureText(kDisplayWindowModule, u"cmdCamera_Click", w.ID), [&] {
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"cmdCamera_Click", w.ID) + QStringLiteral("BEGIN"))(
                 u"Index", Index)(u"iPane", m_.iPane)
          .end();
    });
    if (m_.iPane != 1) return;  // a grid keeps its cameras
    std::int16_t camera = Index;
    layout_.SetPanes(1, camera);
    w.iPaneNumClicked = Index;
    for (int i = 0; i < ViewPaneTable::kLivePanes; ++i)
      if (i != Index) layout_.MinimisePane(static_cast<std::int16_t>(i));
    buttons_.CameraColorTemp(Index, 0);
  });
}

void CameraSelection::EnablePlayerSize(bool enabled) {
  form_.mnuSettings->menuAction()->setEnabled(enabled);
  for (int button = 1; button <= 2; ++button) {
    QAction* zoom = form_.ToolbarButton(button);
    if (zoom == nullptr) Raise(QStringLiteral("Index out of bounds"));
    zoom->setEnabled(enabled);
  }
}

void CameraSelection::cmdPane_Click(std::int16_t Index) {
  DisplayWindowBase& w = form_.window;
  Trap(ProcedureText(kDisplayWindowModule, u"cmdPane_Click", w.ID), [&] {
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"cmdPane_Click", w.ID) + QStringLiteral("BEGIN"))(
                 u"Index", Index)(u"iPaneNumClicked", w.iPaneNumClicked)(u"blnSeqToggle", m_.blnSeqToggle)
          .end();
    });
    if (m_.blnSeqToggle) return;  // a running sequence owns the panes
    if (Index < 0 || Index >= static_cast<int>(form_.cmdPane.size()))
      Raise(QStringLiteral("Control array element '%1' doesn't exist").arg(Index));
    for (QPushButton* button : form_.cmdPane) ButtonColors::SetBackColor(*button, ButtonColors::White());
    ButtonColors::SetBackColor(*form_.cmdPane[static_cast<std::size_t>(Index)], ButtonColors::Green());
    EnablePlayerSize(false);
    std::int16_t camera = 0;
    switch (Index) {
      case 0:
        if (w.iPaneNumClicked >= 0) camera = w.TarsenViewPaneCurrent[w.iPaneNumClicked].IndexCamera;
        layout_.SetPanes(1, camera);
        EnablePlayerSize(true);
        m_.iPlayerSize = 3;
        break;
      case 1:
        layout_.SetPanes(4, camera);
        break;
      case 2:
        layout_.SetPanes(9, camera);
        break;
      default:
        layout_.SetPanes(16, camera);
        break;
    }
    Trace(kDisplayTraceLevel,
          [&] { return TraceHead(kDisplayWindowModule, u"cmdPane_Click", w.ID) + QStringLiteral("DONE"); });
  });
}

void CameraSelection::TarsenAPI1_ClickIn(float X, float Y) {
  DisplayWindowBase& w = form_.window;
  Trap(kDisplayWindowModule + QStringLiteral(", TarsenAPI1_ClickIn") + w.ID, [&] {
    const QString head = TraceHead(kDisplayWindowModule, u"TarsenAPI1_ClickIn", w.ID);
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(head + QStringLiteral("BEGIN"))(u"blnExplorer", w.blnExplorer)(u"iPane", m_.iPane)(
                 u"PaneNum", w.iPaneNumClicked)(u"currentCamera", w.currentCamera)(u"X", SingleText(X))(
                 u"Y", SingleText(Y))
          .end();
    });
    if (m_.iPane <= 0) m_.iPane = 1;
    const std::int16_t iGrid = RoundToInteger(std::sqrt(double(m_.iPane)));
    const std::int16_t xGrid = RoundToInteger(kVideoWidth / iGrid);
    const std::int16_t yGrid = RoundToInteger(kVideoHeight / iGrid);
    Trace(kDisplayTraceLevel,
          [&] { return TraceFields(head)(u"iGrid", iGrid)(u"xGrid", xGrid)(u"yGrid", yGrid).end(); });
    const std::int16_t xIndex = RoundToInteger((X - RoundToLong(X) % xGrid) / double(xGrid));
    const std::int16_t yIndex = RoundToInteger((Y - RoundToLong(Y) % yGrid) / double(yGrid));
    const std::int16_t clicked = RoundToInteger(double(iGrid) * yIndex + xIndex);
    const std::int16_t camera =
        w.TarsenViewPaneCurrent[clicked].IndexCamera;  // a pane beyond the table fails here
    w.iPaneNumClicked = clicked;
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(head)(u"xIndex", xIndex)(u"yIndex", yIndex)(
                 QStringLiteral("TarsenViewPaneCurrent(%1).IndexCamera").arg(clicked), camera)
          .end();
    });
    // A click stops a running sequence; its timer keeps ticking with empty steps.
    m_.blnSeqToggle = false;
    ButtonColors::SetBackColor(*form_.cmdSequence, ButtonColors::ButtonFace());
    cmdPane_Click(0);
    Trace(kDisplayTraceLevel, [&] { return head + QStringLiteral("DONE"); });
  });
}

}  // namespace vistrand
