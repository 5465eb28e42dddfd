#include "display/OperatorDisplay.h"

#include <QAction>
#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QWidget>

#include "components/dvrcontrol/TarsenApi.h"
#include "display/DisplayTrace.h"
#include "foundation/FailureTrap.h"

namespace vistrand {

OperatorDisplay::OperatorDisplay(const DisplayWindowParts& parts) : form(parts) {
  ConnectControls();
  parts.form.installEventFilter(this);
}

OperatorDisplay::~OperatorDisplay() { form.form.removeEventFilter(this); }

void OperatorDisplay::ConnectControls() {
  connect(&form, &DisplayForm::CameraClicked, this,
          [this](int index) { selection.cmdCamera_Click(static_cast<std::int16_t>(index)); });
  for (int k = 0; k < static_cast<int>(form.cmdPane.size()); ++k)
    connect(form.cmdPane[static_cast<std::size_t>(k)], &QPushButton::clicked, this,
            [this, k] { selection.cmdPane_Click(static_cast<std::int16_t>(k)); });
  connect(&form.TarsenAPI1, &TarsenApi::ClickIn, this,
          [this](float x, float y) { selection.TarsenAPI1_ClickIn(x, y); });
  connect(form.cmdSequence, &QPushButton::clicked, this, [this] { sequence.cmdSequence_Click(); });
  connect(form.cmdPauseSeq, &QPushButton::clicked, this, [this] { sequence.cmdPauseSeq_Click(); });
  connect(&form.TimerSequence, &QTimer::timeout, this, [this] { sequence.TimerSequence_Timer(); });
  connect(form.mnuSmall, &QAction::triggered, this, [this] { layout.mnuSmall_Click(); });
  connect(form.mnuMedium, &QAction::triggered, this, [this] { layout.mnuMedium_Click(); });
  connect(form.mnuLarge, &QAction::triggered, this, [this] { layout.mnuLarge_Click(); });
  connect(form.Toolbar1, &QToolBar::actionTriggered, this,
          [this](QAction* button) { layout.Toolbar1_ButtonClick(button->data().toString()); });
  connect(form.cmdAdmForm, &QPushButton::clicked, this, [this] { cmdAdmForm_Click(); });
  connect(form.mnuConsole, &QAction::triggered, this, [this] { mnuConsole_Click(); });
}

void OperatorDisplay::cmdAdmForm_Click() {
  Trap(ProcedureText(kDisplayWindowModule, u"cmdAdmForm_Click", form.window.ID), [&] {
    if (oAdministration) oAdministration->Callback(QStringLiteral("UNITDESK"), 0, QStringLiteral("SHOW"));
  });
}

void OperatorDisplay::mnuConsole_Click() {
  // The console menu item has no command of its own.
  Trap(ProcedureText(kDisplayWindowModule, u"mnuConsole_Click", form.window.ID), [] {});
}

bool OperatorDisplay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &form.form) {
    if (event->type() == QEvent::Show && !centred_) {
      centred_ = true;
      if (const QScreen* screen = form.form.screen()) {
        QRect frame = form.form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.form.move(frame.topLeft());
      }
    } else if (event->type() == QEvent::WindowActivate) {
      layout.Form_Activate();
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vistrand
