#include "display/CameraSequence.h"

#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "display/ButtonColors.h"
#include "display/CameraButtons.h"
#include "display/DisplayForm.h"
#include "display/DisplayLayout.h"
#include "display/DisplayTrace.h"
#include "display/LayoutMembers.h"
#include "foundation/FailureTrap.h"
#include "foundation/NumberText.h"

namespace vistrand {

CameraSequence::CameraSequence(DisplayForm& form, LayoutMembers& members, DisplayLayout& layout,
                               CameraButtons& buttons)
    : form_(form), m_(members), layout_(layout), buttons_(buttons) {}

void CameraSequence::cmdSequence_Click() {
  DisplayWindowBase& w = form_.window;
  Trap(ProcedureText(kDisplayWindowModule, u"cmdSequence_Click", w.ID), [&] {
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"cmdSequence_Click", w.ID) +
                         QStringLiteral("BEGIN"))(u"iPane", m_.iPane)(u"blnSeqToggle", m_.blnSeqToggle)
          .end();
    });
    if (m_.iPane == w.TotalCameras) return;  // every camera is on view already
    if (m_.blnSeqToggle) {
      m_.blnSeqToggle = false;
      ButtonColors::SetBackColor(*form_.cmdSequence, ButtonColors::ButtonFace());
      ButtonColors::SetBackColor(*form_.cmdPauseSeq, ButtonColors::ButtonFace());
      form_.cmdPauseSeq->setEnabled(false);
      m_.blnPauseToggle = false;
      form_.TimerSequence.stop();
      return;
    }
    m_.blnSeqToggle = true;
    ButtonColors::SetBackColor(*form_.cmdSequence, ButtonColors::Green());
    m_.iBeginPane = 0;
    form_.cmdPauseSeq->setEnabled(true);
    m_.blnPauseToggle = true;
    cmdPauseSeq_Click();  // resumes at once
  });
}

void CameraSequence::cmdPauseSeq_Click() {
  DisplayWindowBase& w = form_.window;
  Trap(ProcedureText(kDisplayWindowModule, u"cmdPauseSeq_Click", w.ID), [&] {
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(TraceHead(kDisplayWindowModule, u"cmdPauseSeq_Click", w.ID) +
                         QStringLiteral("BEGIN"))(u"iPane", m_.iPane)(u"blnPauseToggle", m_.blnPauseToggle)
          .end();
    });
    if (!m_.blnPauseToggle) {
      m_.blnPauseToggle = true;
      ButtonColors::SetBackColor(*form_.cmdPauseSeq, ButtonColors::Green());
      form_.TimerSequence.stop();
      return;
    }
    m_.blnPauseToggle = false;
    ButtonColors::SetBackColor(*form_.cmdPauseSeq, ButtonColors::ButtonFace());
    const std::int64_t interval = std::int64_t{ToInteger32(form_.txtDelay->text())} * 1000;
    if (interval < std::numeric_limits<std::int32_t>::min() ||
        interval > std::numeric_limits<std::int32_t>::max())
      Raise(QStringLiteral("Overflow"));
    m_.lSequenceInterval = static_cast<std::int32_t>(interval);
    // A zero or negative interval would step as fast as the event loop runs.
    if (m_.lSequenceInterval <= 0) Raise(QStringLiteral("Invalid property value"));
    form_.TimerSequence.setInterval(m_.lSequenceInterval);
    form_.TimerSequence.start();
    LiveVideoSequence();
  });
}

void CameraSequence::TimerSequence_Timer() { LiveVideoSequence(); }

void CameraSequence::LiveVideoSequence() {
  DisplayWindowBase& w = form_.window;
  Trap(ProcedureText(kDisplayWindowModule, u"LiveVideoSequence", w.ID), [&] {
    const QString head = TraceHead(kDisplayWindowModule, u"LiveVideoSequence", w.ID);
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(head + QStringLiteral("BEGIN"))(u"iPane", m_.iPane)(u"blnLocalNotFirstLoop",
                                                                             m_.blnLocalNotFirstLoop)
          .end();
    });
    if (!m_.blnLocalNotFirstLoop) {
      m_.iBeginPane = 0;
      m_.blnLocalNotFirstLoop = true;
    }
    if (!m_.blnSeqToggle || m_.blnPauseToggle) return;
    const std::int16_t b = m_.iBeginPane;
    switch (m_.iPane) {
      case 1:
        StepOnePane(b);
        break;
      case 4:
        StepFourPanes(b);
        break;
      case 9:
        StepNinePanes(b);
        break;
      default:
        break;  // nothing moves
    }
    if (m_.blnSeqToggle && !m_.blnPauseToggle) {
      int next = b + m_.iPane;
      if (next >= m_.lastTotalCameras) {
        next -= m_.lastTotalCameras;
        if (m_.iPane == 9) next = next < 9 ? 0 : 9;
      }
      m_.iBeginPane = static_cast<std::int16_t>(next);
    }
    Trace(kDisplayTraceLevel, [&] { return head + QStringLiteral("DONE"); });
  });
}

void CameraSequence::StepOnePane(std::int16_t b) {
  layout_.MovePane(b, PanePlace::Full());
  for (int i = 0; i < ViewPaneTable::kLivePanes; ++i)
    if (i != b) layout_.MinimisePane(static_cast<std::int16_t>(i));
  buttons_.CameraColorTemp(b, 0);
}

void CameraSequence::StepFourPanes(std::int16_t b) {
  const QString head = TraceHead(kDisplayWindowModule, u"LiveVideoSequence", form_.window.ID);
  Trace(kDisplayTraceLevel,
        [&] { return TraceFields(head + u'4')(u"iPane", m_.iPane)(u"iBeginPane", b).end(); });
  // Panes before b land above or left of the video area, panes after b + 3 below it.
  for (int j = 0; j < ViewPaneTable::kLivePanes; ++j) {
    const int d = j - b;
    const int column = d % 2;
    const int row = (d - column) / 2;
    layout_.MovePane(
        static_cast<std::int16_t>(j),
        PanePlace{static_cast<std::int16_t>(row * 240), static_cast<std::int16_t>(column * 320), 4800, 3600});
  }
  buttons_.CameraColorTemp(b, 4);
}

void CameraSequence::StepNinePanes(std::int16_t b) {
  const QString head = TraceHead(kDisplayWindowModule, u"LiveVideoSequence", form_.window.ID);
  ViewPaneTable& panes = form_.window.TarsenViewPaneCurrent;
  Trace(kDisplayTraceLevel,
        [&] { return TraceFields(head + u'9')(u"iPane", m_.iPane)(u"iBeginPane", b).end(); });
  // Cells past pane 15 wrap round to panes 0 and 1.
  for (int j = 0; j <= 17; ++j) {
    if (j < b || j > b + 8) {
      if (j > 15) continue;
      Trace(kDisplayTraceLevel, [&] {
        return TraceFields(head + QStringLiteral("Minimize, 9"))(u"index2", j)(u"iBeginPane", b).end();
      });
      layout_.MinimisePane(static_cast<std::int16_t>(j));
      continue;
    }
    const int c = j - b;
    const std::int16_t p = static_cast<std::int16_t>(j >= 16 ? j - 16 : j);
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(head + QStringLiteral("Show, 9"))(u"(index4 - (index4 Mod 3))", c - c % 3)(
                 u"index4", c)(u"index2", j)(u"iBeginPane", b)
          .end();
    });
    const PanePlace place{static_cast<std::int16_t>((c - c % 3) / 3 * 160),
                          static_cast<std::int16_t>(c % 3 * 213), 3200, 2400};
    if (place.Holds(panes[p])) continue;
    place.PutOn(panes[p]);
    Trace(kDisplayTraceLevel, [&] {
      return TraceFields(head + u'9')(QStringLiteral("TarsenViewPaneCurrent(%1).Top").arg(p), panes[p].Top)(
                 u".Left", panes[p].Left)
          .end();
    });
    std::int16_t pane = p;
    panes.ChangeView(pane);
  }
  buttons_.CameraColorTemp(b, 9);
}

}  // namespace vistrand
