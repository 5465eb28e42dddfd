/*
 * Checks how the operator window is laid out: its fixed size, the places and names of the view
 * panes, the camera buttons, the caption set on activation, and the menus and colours it starts
 * with. The fixture delivers a window that has already had its first layout, so some tests only
 * inspect it, while others clear blnUISetup to have the layout run again. Sizes are kept in twips
 * and converted at 15 to the pixel, which is why expected values mix both units.
 */
#include "display/DisplayLayout.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include "display/ButtonColors.h"
#include "display/OperatorWindowFixture.h"
#include "foundation/Log.h"

namespace vistrand {
namespace {

using test::OperatorWindowFixture;
using DisplayLayoutTest = OperatorWindowFixture;

QRect PaneRect(const UDTTarsenViewPane& pane) { return QRect(pane.Left, pane.Top, pane.Width, pane.Height); }

TEST_F(DisplayLayoutTest, FirstLayoutSizesTheWindowNamesTheViewsAndSendsNothing) {
  EXPECT_EQ(window().size(), QSize(656, 626));  // 9840 x 9390 twips
  // Equal minimum and maximum sizes keep the user from resizing the window, whose contents have
  // fixed places.
  EXPECT_EQ(window().minimumSize(), window().maximumSize());
  EXPECT_EQ(form().TarsenAPI1.geometry(), QRect(5, 97, 640, 480));
  EXPECT_TRUE(form().FrameButtons->isHidden());
  EXPECT_TRUE(form().txtStartTime->isHidden());
  EXPECT_TRUE(form().txtEndTime->isHidden());
  // Names are given to all sixteen camera panes at once, even though a single pane is in use and
  // placed.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pane(i).ViewName, QStringLiteral("DVR1-VIEW-%1").arg(i));
    EXPECT_TRUE(pane(i).blnEndLiveStream);
    EXPECT_EQ(pane(i).FormWidth, 9840);
  }
  EXPECT_EQ(pane(0).Width, 9600);
  EXPECT_EQ(pane(1).Width, 0);  // only the panes in use are placed
  // Pane 16 lies beyond the sixteen camera panes and gets the full video area, 9600 x 7200 twips
  // or 640 x 480 pixels.
  EXPECT_EQ(pane(16).ViewName, "DVR1-VIEW-16");
  EXPECT_EQ(PaneRect(pane(16)), QRect(0, 0, 9600, 7200));
  EXPECT_TRUE(members().blnUISetup);
  EXPECT_TRUE(TakeRequests().isEmpty());
}

TEST_F(DisplayLayoutTest, CameraButtonsStandEightToARow) {
  ASSERT_EQ(form().CameraButtonCount(), 16);
  EXPECT_EQ(members().lastTotalCameras, 16);
  // The first and last buttons of both rows are enough to show where the row breaks.
  for (int i : {0, 7, 8, 15}) {
    const QPushButton& button = form().CameraButton(i);
    // Button 15 is in column 7 of row 1: left (75 + 3150) / 15 = 215 and top (640 + 405) / 15 =
    // 69.67, rounded to 70. The width of 350 twips rounds to 23 pixels.
    EXPECT_EQ(button.text(), QString::number(i + 1));
    // left 75 + (i Mod 8) x 450, top 640 + row x 405, 350 x 300 twips
    EXPECT_EQ(button.geometry(),
              QRect(qRound((75 + i % 8 * 450) / 15.0), qRound((640 + i / 8 * 405) / 15.0), 23, 20))
        << i;
    EXPECT_EQ(ButtonColors::BackColor(button), ButtonColors::ButtonFace());
  }
  EXPECT_EQ(LogLinesWith("Tarsen, frmDisplayTemplate, ActivateCamera() DONE;").size(), 1);
}

TEST_F(DisplayLayoutTest, FewerCamerasUnloadTheSurplusButtons) {
  ui().buttons.SetupCameraButtons(4);
  EXPECT_EQ(form().CameraButtonCount(), 4);
  EXPECT_FALSE(form().CameraButtonLoaded(4));
  // Growing again after the cut must load buttons 4 to 8 anew, with captions one above their
  // index.
  ui().buttons.SetupCameraButtons(9);
  EXPECT_EQ(form().CameraButtonCount(), 9);
  EXPECT_EQ(form().CameraButton(8).text(), "9");
}

// totalPanes is the count asked for, usedPanes the count left after the layout has corrected it,
// and lastPane the index of the last pane in use.
struct FirstLayoutCase {
  std::int16_t totalPanes;
  std::int16_t usedPanes;
  int lastPane;
  QRect lastPlace;  // Left, Top (pixels), Width, Height (twips)
};

class FirstLayoutPanes : public OperatorWindowFixture,
                         public ::testing::WithParamInterface<FirstLayoutCase> {};

TEST_P(FirstLayoutPanes, PanesInUseTakeTheirGridPlaces) {
  const FirstLayoutCase& c = GetParam();
  window().TotalPanes = c.totalPanes;
  // Clearing the flag makes UISetup treat the coming call as a first layout, with the new pane
  // count.
  members().blnUISetup = false;
  ASSERT_TRUE(ui().layout.UISetup());
  EXPECT_EQ(window().TotalPanes, c.usedPanes);
  EXPECT_EQ(PaneRect(pane(c.lastPane)), c.lastPlace);
  // The pane after the last one in use must stay without a size. A case with 16 panes would not
  // suit this check, because pane 16 has a place of its own.
  EXPECT_EQ(PaneRect(pane(c.lastPane + 1)).width(), 0);
  EXPECT_TRUE(TakeRequests().isEmpty());
}

// Counts below one become 1. Five panes do not fill a square of three, yet they take cells of a
// four by four grid: 9600 / 4 = 2400 wide, with pane 4 opening the second row at 1800 / 15 = 120
// pixels. For nine panes, left 426 is two whole columns of 213.
INSTANTIATE_TEST_SUITE_P(Counts, FirstLayoutPanes,
                         ::testing::Values(FirstLayoutCase{0, 1, 0, QRect(0, 0, 9600, 7200)},
                                           FirstLayoutCase{-3, 1, 0, QRect(0, 0, 9600, 7200)},
                                           FirstLayoutCase{4, 4, 3, QRect(320, 240, 4800, 3600)},
                                           FirstLayoutCase{9, 9, 8, QRect(426, 320, 3200, 2400)},
                                           FirstLayoutCase{5, 5, 4, QRect(0, 120, 2400, 1800)}));

TEST_F(DisplayLayoutTest, ActivationSetsTheCaptionOnceLaidOut) {
  members().blnUISetup = false;
  // Removing the log leaves just the lines of this activation, so the counts and positions below
  // hold.
  QFile::remove(MainLogPath());
  window().show();
  window().activateWindow();
  // The caption is set in response to the activation event, so the checks have to wait until the
  // window system has delivered it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  EXPECT_EQ(window().windowTitle(), "DVR1 - Lobby DVR     (1.0.0)");
  EXPECT_TRUE(members().blnUISetup);
  EXPECT_TRUE(window().blnNotFirstTime);
  EXPECT_EQ(members().Version, "1.0.0");
  const QStringList activate = LogLinesWith("Form_Activate(7)");
  // The window may be activated more than once, so further lines are allowed and the first three
  // are compared by position.
  ASSERT_GE(activate.size(), 3);
  EXPECT_TRUE(
      activate[0].endsWith("Tarsen, frmDisplayTemplate, Form_Activate(7) BEGIN, blnNotFirstTime=False;"));
  EXPECT_TRUE(activate[1].endsWith(
      "Tarsen, frmDisplayTemplate, Form_Activate(7) , Me.Caption=DVR1 - Lobby DVR     (1.0.0);"));
  EXPECT_TRUE(activate[2].endsWith("Tarsen, frmDisplayTemplate, Form_Activate(7) DONE"));
  EXPECT_EQ(LogLinesWith("UISetup(7)-P1 BEGIN, sLogicalName=DVR1, blnUISetup=False, MaxSizeCamera=15, "
                         "MaxCameras=16, TotalCameras=16, blnExplorerRefresh=False, blnExplorer=False, "
                         "blnViewOnly=False, TotalPanes=1, TotalPanesExplorer=0;")
                .size(),
            1);
  // Shown centred on its screen.
  const QPoint centre = window().screen()->availableGeometry().center();
  // The distance adds the horizontal and vertical offsets; 40 pixels leave room for the window
  // frame and rounding.
  EXPECT_LE((window().frameGeometry().center() - centre).manhattanLength(), 40);
}

TEST_F(DisplayLayoutTest, MenuBarOffersItsMenus) {
  QStringList titles;
  for (QAction* action : form().menuBar->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Console", "Settings", "Export", "&Help"}));
  EXPECT_EQ(form().mnuFile->actions().value(0)->text(), "E&xit");
  EXPECT_EQ(form().mnuSettings->actions().value(0)->menu(), form().mnuPlayerSize);
  QStringList sizes;
  for (QAction* action : form().mnuPlayerSize->actions()) sizes << action->text();
  EXPECT_EQ(sizes, (QStringList{"Small", "Medium", "Large"}));
  EXPECT_EQ(form().mnuExPort->actions().value(0)->text(), "File");
  EXPECT_EQ(form().mnuHelp->actions().size(), 2);
  EXPECT_EQ(form().mnuHelp->actions().value(0)->text(), "Help &Topics");
  // Toolbar buttons are counted from 1. A missing second button ends the test here, before its
  // data is read.
  ASSERT_NE(form().ToolbarButton(2), nullptr);
  EXPECT_EQ(form().ToolbarButton(1)->data().toString(), "Zoom In");
  EXPECT_EQ(form().ToolbarButton(2)->data().toString(), "Zoom Out");
}

TEST_F(DisplayLayoutTest, DesignColoursOfThePaneButtonsAndSequenceFrame) {
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdPane[3]), QColor(0, 255, 0));
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdPane[0]), QColor(255, 255, 255));
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdPane[1]), ButtonColors::WindowBackground());
  EXPECT_EQ(form().fraPane->title(), "Select Pane");
  EXPECT_EQ(form().fraSequence->title(), "Camera Sequence");
  EXPECT_EQ(form().txtDelay->text(), "10");
  // The alignment is a set of flags, so the right-hand bit is tested by itself, whatever the
  // vertical setting.
  EXPECT_TRUE(form().txtDelay->alignment() & Qt::AlignRight);
  // This is the timer's initial interval, unrelated to the 10 in the delay box, which takes effect
  // when a sequence starts.
  EXPECT_EQ(form().TimerSequence.interval(), 1000);
  EXPECT_FALSE(form().TimerSequence.isActive());
}

}  // namespace
}  // namespace vistrand
