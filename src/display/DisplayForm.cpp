/*
 * Builds the widgets of the display window and offers them to other classes as plain pointers and
 * references. The constructor first makes the client widget, because the toolbar, frames and
 * buttons are created as its children, and then moves the DVR control and the status box, which
 * come in from outside, into the same area. Positions are given in twips. The camera buttons are
 * the part that changes later: they are loaded and unloaded by index, and a click on one leaves as
 * CameraClicked with that index.
 */
#include "display/DisplayForm.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "components/dvrcontrol/TarsenApi.h"
#include "display/ButtonColors.h"
#include "display/DisplayFormIcons.h"
#include "display/Twips.h"
#include "display/WrappingPushButton.h"
#include "foundation/FailureTrap.h"

namespace vistrand {

// The references are bound to objects in parts that live elsewhere, so those objects must outlive
// this form. The object has no QObject parent, so its creator must delete it.
DisplayForm::DisplayForm(const DisplayWindowParts& parts)
    : QObject(nullptr),
      form(parts.form),
      window(parts.window),
      IdParent(parts.IdParent),
      DVRName(parts.DVRName),
      TarsenAPI1(parts.TarsenAPI1),
      txtStatus(parts.txtStatus) {
  // Changing a window flag hides a window that is already on screen, so this belongs here, before
  // the window is shown.
  form.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  auto* layout = new QVBoxLayout(&form);
  // Without margins or spacing, twip position 0,0 in client is the corner right below the menu
  // bar.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  client = new QWidget(&form);
  layout->addWidget(client);
  BuildMenuBar();
  layout->setMenuBar(menuBar);
  BuildToolbar();

  // Button 0 has to be made here: LoadCameraButton ignores indexes below 1 and UnloadCameraButton
  // never removes it.
  cmdCamera.push_back(new QPushButton(QStringLiteral("1"), client));
  Twips::Place(*cmdCamera[0], kCameraButtonLeft, kCameraButtonTop, 480, 375);
  ConnectCameraButton(0);

  cmdAdmForm = new WrappingPushButton(QStringLiteral("Orvinta Administration"), client);
  Twips::Place(*cmdAdmForm, 3830, 640, 1350, 705);

  BuildPaneFrame();
  BuildSequenceFrame();
  BuildPlaybackControls();

  // QWidget::setParent hides the widget, which is why both adopted controls need a show() after
  // they are placed.
  TarsenAPI1.setParent(client);
  TarsenAPI1.setLeft(75);
  TarsenAPI1.setTop(1450);
  TarsenAPI1.setWidth(9600);
  TarsenAPI1.setHeight(7200);
  TarsenAPI1.show();

  txtStatus.setParent(client);
  txtStatus.setReadOnly(true);
  Twips::Place(txtStatus, 75, 8700, 9600, 330);
  txtStatus.show();

  // A single border: the window keeps its size.
  SetFormSize(kDesignWidth, kDesignHeight);
}

// The widgets hang under the window through client and the menu bar, so Qt deletes them with their
// parents and nothing is deleted here.
DisplayForm::~DisplayForm() = default;

void DisplayForm::BuildMenuBar() {
  menuBar = new QMenuBar(&form);
  mnuFile = menuBar->addMenu(QStringLiteral("&File"));
  mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
  mnuConsole = menuBar->addAction(QStringLiteral("&Console"));
  mnuSettings = menuBar->addMenu(QStringLiteral("Settings"));
  mnuPlayerSize = mnuSettings->addMenu(QStringLiteral("Player Size"));
  mnuSmall = mnuPlayerSize->addAction(QStringLiteral("Small"));
  mnuMedium = mnuPlayerSize->addAction(QStringLiteral("Medium"));
  mnuLarge = mnuPlayerSize->addAction(QStringLiteral("Large"));
  mnuExPort = menuBar->addMenu(QStringLiteral("Export"));
  // No member keeps this action or the two Help actions; they can be reached only through their
  // menus.
  mnuExPort->addAction(QStringLiteral("File"));
  mnuHelp = menuBar->addMenu(QStringLiteral("&Help"));
  mnuHelp->addAction(QStringLiteral("Help &Topics"));
  mnuHelp->addAction(QStringLiteral("Version"));
}

void DisplayForm::BuildToolbar() {
  Toolbar1 = new QToolBar(client);
  Toolbar1->setIconSize(QSize(16, 16));
  Twips::Place(*Toolbar1, 0, 0, kDesignWidth, 360);
  // The order fixes the numbers used by ToolbarButton: 1 is Zoom In and 2 is Zoom Out.
  for (const bool zoomIn : {true, false}) {
    const QString key = zoomIn ? QStringLiteral("Zoom In") : QStringLiteral("Zoom Out");
    QAction* button = Toolbar1->addAction(DisplayFormIcons::Zoom(zoomIn), key);
    button->setData(key);
  }
}

// Indexes count from 1, so with two buttons 0 and 3 both give null, and the caller must check for
// it.
QAction* DisplayForm::ToolbarButton(int oneBasedIndex) const {
  const QList<QAction*> buttons = Toolbar1->actions();
  if (oneBasedIndex < 1 || oneBasedIndex > buttons.size()) return nullptr;
  return buttons.at(oneBasedIndex - 1);
}

void DisplayForm::BuildPaneFrame() {
  fraPane = new QGroupBox(QStringLiteral("Select Pane"), client);
  Twips::Place(*fraPane, 5220, 550, 1995, 855);
  // Grid side per button, not pane count: sides 1, 2, 3 and 4 draw 1, 4, 9 and 16 cells.
  const int columns[] = {1, 2, 3, 4};
  for (int k = 0; k < 4; ++k) {
    cmdPane[k] = new QPushButton(fraPane);
    cmdPane[k]->setIcon(DisplayFormIcons::PaneGrid(columns[k]));
    cmdPane[k]->setIconSize(QSize(20, 20));
    // A step of 465 leaves 45 twips between buttons 420 wide. The last one starts at 105 + 3 * 465
    // = 1500 and ends at 1920, inside the 1995 wide frame.
    Twips::Place(*cmdPane[k], 105 + k * 465, 285, 420, 420);
  }
  ButtonColors::SetBackColor(*cmdPane[0], ButtonColors::White());
  ButtonColors::SetBackColor(*cmdPane[1], ButtonColors::WindowBackground());
  ButtonColors::SetBackColor(*cmdPane[2], ButtonColors::WindowBackground());
  ButtonColors::SetBackColor(*cmdPane[3], ButtonColors::Green());
}

void DisplayForm::BuildSequenceFrame() {
  fraSequence = new QGroupBox(QStringLiteral("Camera Sequence"), client);
  Twips::Place(*fraSequence, 7315, 370, 2325, 1035);
  cmdSequence = new QPushButton(QStringLiteral("Sequence"), fraSequence);
  Twips::Place(*cmdSequence, 105, 270, 1005, 375);
  cmdPauseSeq = new QPushButton(QStringLiteral("Pause"), fraSequence);
  Twips::Place(*cmdPauseSeq, 1215, 270, 1005, 375);
  // Pause starts disabled because no sequence is running yet.
  cmdPauseSeq->setEnabled(false);
  lblDelay = new QLabel(QStringLiteral("Delay (Seconds)"), fraSequence);
  Twips::Place(*lblDelay, 105, 705, 1500, 270);
  txtDelay = new QLineEdit(QStringLiteral("10"), fraSequence);
  txtDelay->setAlignment(Qt::AlignRight);
  Twips::Place(*txtDelay, 1620, 690, 600, 285);
  // This sets only the one-second tick; the timer stays idle until it is started.
  TimerSequence.setInterval(1000);
}

void DisplayForm::BuildPlaybackControls() {
  FrameButtons = new QGroupBox(QStringLiteral("Operations"), client);
  Twips::Place(*FrameButtons, 75, 7800, 9620, 780);
  cmdPlay = new QPushButton(QStringLiteral("Play"), FrameButtons);
  Twips::Place(*cmdPlay, 120, 270, 1005, 375);
  cmdStop = new QPushButton(QStringLiteral("Stop"), FrameButtons);
  Twips::Place(*cmdStop, 1230, 270, 1005, 375);
  lblStartTime = new QLabel(QStringLiteral("Start Time"), client);
  Twips::Place(*lblStartTime, 75, 7440, 1005, 285);
  txtStartTime = new QLineEdit(client);
  Twips::Place(*txtStartTime, 1140, 7395, 2400, 330);
  lblEndTime = new QLabel(QStringLiteral("End Time"), client);
  Twips::Place(*lblEndTime, 3720, 7440, 1005, 285);
  txtEndTime = new QLineEdit(client);
  Twips::Place(*txtEndTime, 4785, 7395, 2400, 330);
}

// The lambda captures the index by value, so the signal reports the array position whatever the
// caption says. Deleting the button also ends its connection.
void DisplayForm::ConnectCameraButton(int i) {
  connect(cmdCamera[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
          [this, i] { emit CameraClicked(i); });
}

bool DisplayForm::CameraButtonLoaded(int i) const {
  return i >= 0 && i < static_cast<int>(cmdCamera.size()) &&
         cmdCamera[static_cast<std::size_t>(i)] != nullptr;
}

QPushButton& DisplayForm::CameraButton(int i) const {
  if (!CameraButtonLoaded(i)) Raise(QStringLiteral("Control array element '%1' doesn't exist").arg(i));
  return *cmdCamera[static_cast<std::size_t>(i)];
}

// Counts loaded buttons, not slots: with only 0 and 5 loaded the vector has six entries but the
// result is 2.
int DisplayForm::CameraButtonCount() const {
  return static_cast<int>(
      std::count_if(cmdCamera.begin(), cmdCamera.end(), [](auto* b) { return b != nullptr; }));
}

// The new button has no caption or place yet, and Qt keeps a child added to a visible parent
// hidden until it is shown, so the caller must do all three.
void DisplayForm::LoadCameraButton(int i) {
  if (i < 1) return;  // button 0 is part of the design
  // Loading 5 when only button 0 exists grows the vector to six slots and leaves 1 to 4 empty. The
  // vector never shrinks here.
  if (i >= static_cast<int>(cmdCamera.size())) cmdCamera.resize(static_cast<std::size_t>(i) + 1, nullptr);
  if (cmdCamera[static_cast<std::size_t>(i)] != nullptr) Raise(QStringLiteral("Object already loaded"));
  cmdCamera[static_cast<std::size_t>(i)] = new QPushButton(client);
  ConnectCameraButton(i);
}

// An index that is out of range or already empty is ignored. Trailing empty slots are then
// dropped, so with only 0 and 5 loaded, unloading 5 leaves a single slot. Gaps in the middle stay,
// so the other buttons keep their indexes.
void DisplayForm::UnloadCameraButton(int i) {
  if (i < 1 || i >= static_cast<int>(cmdCamera.size())) return;
  delete cmdCamera[static_cast<std::size_t>(i)];
  cmdCamera[static_cast<std::size_t>(i)] = nullptr;
  while (cmdCamera.size() > 1 && cmdCamera.back() == nullptr) cmdCamera.pop_back();
}

// These four read frameGeometry, which includes the title bar and borders, while setFixedSize in
// SetFormSize sets the size without them. FormHeight can therefore read more than the height that
// was set.
int DisplayForm::FormLeft() const { return Twips::FromPixels(form.frameGeometry().x()); }
int DisplayForm::FormTop() const { return Twips::FromPixels(form.frameGeometry().y()); }
int DisplayForm::FormWidth() const { return Twips::FromPixels(form.frameGeometry().width()); }
int DisplayForm::FormHeight() const { return Twips::FromPixels(form.frameGeometry().height()); }

void DisplayForm::SetFormSize(int widthTwips, int heightTwips) {
  form.setFixedSize(Twips::ToPixels(widthTwips), Twips::ToPixels(heightTwips));
}

}  // namespace vistrand
