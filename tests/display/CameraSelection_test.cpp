/*
 * Checks how the operator window picks cameras and lays out its sixteen panes as pane buttons,
 * camera buttons, clicks into the video, the size menu and the zoom steps are used. An action
 * changes the pane table and the window's state and sends view requests to the video control as
 * text, and the tests compare all three. TakeRequests hands over the requests gathered so far, so
 * tests call it once after the preparation and again after the step under test. ConfirmViews comes
 * in between where views must already exist, so that the step sends moves and no creates.
 */
#include "display/CameraSelection.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "display/ButtonColors.h"
#include "display/OperatorWindowFixture.h"

namespace vistrand {
namespace {

using test::OperatorWindowFixture;
using CameraSelectionTest = OperatorWindowFixture;

// The four numbers are not in one unit: Left and Top are pixels, while Width and Height count 15
// to a pixel. Pane 5 of a 4 by 4 grid is therefore (160, 120, 2400, 1800), a cell of 160 by 120
// pixels.
QRect PaneRect(const UDTTarsenViewPane& pane) { return QRect(pane.Left, pane.Top, pane.Width, pane.Height); }
// The whole video area, 640 by 480 pixels at 15 units each. kMinimised is the 1 by 1 corner that
// panes not on view shrink to, which differs from the empty rectangle of a pane never placed.
const QRect kFull(0, 0, 9600, 7200);
const QRect kMinimised(0, 0, 1, 1);

// Button k chooses a grid of k+1 by k+1, so index 2 gives nine panes. Each pane sends a create and
// then a move, 18 requests in all, with pane i at 2i and 2i+1. A cell is 640/3 by 480/3 pixels:
// the create carries 213.333333333333, the move the whole number 213.
TEST_F(CameraSelectionTest, NinePaneButtonCreatesAndMovesTheViewsOfItsGrid) {
  Click(form().cmdPane[2]);
  EXPECT_EQ(members().iPane, 9);
  const QStringList requests = TakeRequests();
  ASSERT_EQ(requests.size(), 18);
  EXPECT_EQ(requests[0], CreateViewText(0, 0, 0, "213.333333333333", "160"));
  EXPECT_EQ(requests[1], MoveViewText(0, 0, 0, 213, "160"));
  EXPECT_EQ(requests[2], CreateViewText(1, 0, 213, "213.333333333333", "160"));
  EXPECT_EQ(requests[3], MoveViewText(1, 0, 213, 213, "160"));
  // Pane 8 is the last cell, row 2 and column 2: top 2 * 160 = 320, left 426. The top comes before
  // the left in these arguments.
  EXPECT_EQ(requests[17], MoveViewText(8, 320, 426, 213, "160"));
  // Panes out of the grid shrink without a request while their views do not exist.
  for (int i = 9; i < 16; ++i) EXPECT_EQ(PaneRect(pane(i)), kMinimised) << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pane(i).IndexCamera, i);
  EXPECT_EQ(window().iPaneNumClicked, -1);
}

// Player sizes apply to a single pane only, so a grid disables the settings menu and both zoom
// buttons and lights no camera button. Going back to one pane enables them again and starts at
// size 3, the large one.
TEST_F(CameraSelectionTest, PaneButtonsColourTheChoiceAndLockThePlayerSizeInAGrid) {
  Click(form().cmdPane[1]);
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdPane[1]), ButtonColors::Green());
  for (int k : {0, 2, 3}) EXPECT_EQ(ButtonColors::BackColor(*form().cmdPane[k]), ButtonColors::White()) << k;
  EXPECT_FALSE(form().mnuSettings->menuAction()->isEnabled());
  EXPECT_FALSE(form().ToolbarButton(1)->isEnabled());
  EXPECT_FALSE(form().ToolbarButton(2)->isEnabled());
  EXPECT_TRUE(GreenCameraButtons().isEmpty());

  Click(form().cmdPane[0]);
  EXPECT_EQ(members().iPane, 1);
  EXPECT_EQ(members().iPlayerSize, 3);
  EXPECT_TRUE(form().mnuSettings->menuAction()->isEnabled());
  EXPECT_TRUE(form().ToolbarButton(2)->isEnabled());
  EXPECT_EQ(GreenCameraButtons(), QList<int>{0});
}

TEST_F(CameraSelectionTest, OnePaneButtonShrinksTheOtherCreatedViews) {
  Click(form().cmdPane[1]);
  ConfirmViews();
  // Throws away the requests of the preparation, so that the next call returns only what the click
  // caused.
  TakeRequests();
  Click(form().cmdPane[0]);
  // Panes 4 to 15 were already shrunk when the grid of four was chosen, so only views 1 to 3 get a
  // shrink request.
  EXPECT_EQ(TakeRequests(), (QStringList{MoveViewText(0, 0, 0, 640, "480"), MoveViewMinText(1),
                                         MoveViewMinText(2), MoveViewMinText(3)}));
  EXPECT_EQ(PaneRect(pane(0)), kFull);
}

TEST_F(CameraSelectionTest, CameraButtonInAOnePaneWindowShowsThatCameraAlone) {
  Click(form().cmdPane[0]);
  ConfirmViews();
  TakeRequests();
  Click(&form().CameraButton(5));
  EXPECT_EQ(TakeRequests(), (QStringList{MoveViewText(5, 0, 0, 640, "480"), MoveViewMinText(0)}));
  EXPECT_EQ(PaneRect(pane(5)), kFull);
  EXPECT_EQ(PaneRect(pane(0)), kMinimised);
  EXPECT_EQ(window().iPaneNumClicked, 5);
  EXPECT_EQ(GreenCameraButtons(), QList<int>{5});
}

TEST_F(CameraSelectionTest, CameraButtonInAGridChangesNothing) {
  Click(form().cmdPane[3]);
  TakeRequests();
  Click(&form().CameraButton(5));
  EXPECT_TRUE(TakeRequests().isEmpty());
  EXPECT_EQ(members().iPane, 16);
  // Pane 5 lies in row 1, column 1 of the 4 by 4 grid and still has its cell, so the camera button
  // has moved nothing.
  EXPECT_EQ(PaneRect(pane(5)), QRect(160, 120, 2400, 1800));
}

// iPane is 0 until a pane button is used. Camera button, sequence and zoom must all leave the
// panes alone in that state; the empty rectangle shows that pane 3 was never placed.
TEST_F(CameraSelectionTest, BeforeAnyPaneChoiceButtonsAndStepsChangeNothing) {
  ASSERT_EQ(members().iPane, 0);
  Click(&form().CameraButton(3));
  Click(form().cmdSequence);
  ui().layout.Toolbar1_ButtonClick("Zoom Out");
  ui().sequence.LiveVideoSequence();
  EXPECT_TRUE(TakeRequests().isEmpty());
  EXPECT_EQ(PaneRect(pane(3)), QRect());
}

struct ClickCase {
  int paneButton;  // -1: no pane chosen yet
  QPoint pixel;    // inside the DVR control
  int picked;
};

class ClickIntoTheVideo : public OperatorWindowFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickIntoTheVideo, PicksThePaneAndShowsItsCameraAlone) {
  const ClickCase& c = GetParam();
  // With -1 no button is pressed, so the click meets a window that has no pane choice yet.
  if (c.paneButton >= 0) Click(form().cmdPane[static_cast<std::size_t>(c.paneButton)]);
  ConfirmViews();
  TakeRequests();
  ClickVideo(c.pixel.x(), c.pixel.y());
  EXPECT_EQ(window().iPaneNumClicked, c.picked);
  EXPECT_EQ(members().iPane, 1);
  EXPECT_EQ(PaneRect(pane(c.picked)), kFull);
  for (int i = 0; i < 16; ++i)
    if (i != c.picked) {
      EXPECT_EQ(PaneRect(pane(i)), kMinimised) << i;
    }
  const QStringList requests = TakeRequests();
  if (c.paneButton > 0) {  // the picked pane leaves its grid cell
    // Stops the test on an empty list, because requests[0] would then read past its end.
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests[0], MoveViewText(c.picked, 0, 0, 640, "480"));
  } else if (c.paneButton == 0) {
    EXPECT_TRUE(requests.isEmpty());  // pane 0 is on view alone already
  } else {
    EXPECT_EQ(requests.size(), 15);  // the panes never placed shrink to the corner
    EXPECT_EQ(requests.value(0), MoveViewMinText(1));
  }
  EXPECT_EQ(GreenCameraButtons(), QList<int>{c.picked});
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdPane[0]), ButtonColors::Green());
}

// The picked pane is row * grid + column. For (500, 400) in the grid of 4 the cells are 320 by 240
// pixels, so row 1 and column 1 give 1 * 2 + 1 = 3; (300, 200) in the grid of 9 gives 1 * 3 + 1 =
// 4.
INSTANTIATE_TEST_SUITE_P(Grids, ClickIntoTheVideo,
                         ::testing::Values(ClickCase{1, QPoint(500, 400), 3},   // bottom-right quarter of 4
                                           ClickCase{1, QPoint(10, 300), 2},    // bottom-left quarter of 4
                                           ClickCase{2, QPoint(300, 200), 4},   // middle of 9
                                           ClickCase{3, QPoint(639, 479), 15},  // last of 16
                                           ClickCase{0, QPoint(600, 450), 0},   // one pane: always pane 0
                                           ClickCase{-1, QPoint(600, 450), 0}));

TEST_F(CameraSelectionTest, ClickTracesTheHitTest) {
  Click(form().cmdPane[1]);
  // The handler takes positions in units of 15 to a pixel. The cells are 9600/2 = 4800 by 7200/2 =
  // 3600, so 7000.5 falls in column 1 and 5000 in row 1, which is pane 3, as the trace lines must
  // say.
  ui().selection.TarsenAPI1_ClickIn(7000.5f, 5000);
  const QStringList lines = LogLinesWith("TarsenAPI1_ClickIn(7)");
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(
      lines[0].endsWith("Tarsen, frmDisplayTemplate, TarsenAPI1_ClickIn(7) BEGIN, blnExplorer=False, "
                        "iPane=4, PaneNum=-1, currentCamera=0, X=7000.5, Y=5000;"));
  EXPECT_TRUE(lines[1].endsWith("TarsenAPI1_ClickIn(7) , iGrid=2, xGrid=4800, yGrid=3600;"));
  EXPECT_TRUE(lines[2].endsWith(
      "TarsenAPI1_ClickIn(7) , xIndex=1, yIndex=1, TarsenViewPaneCurrent(3).IndexCamera=3;"));
  EXPECT_TRUE(lines[3].endsWith("TarsenAPI1_ClickIn(7) DONE"));
}

TEST_F(CameraSelectionTest, ClickOutsideThePaneTableIsLoggedAndKeepsThePick) {
  Click(form().cmdPane[3]);
  TakeRequests();
  // With cells of 2400 by 1800 this point is in column 8 and row 8, which gives 8 * 4 + 8 = 40,
  // past the sixteen panes. The error must stay inside the handler as one log line and leave the
  // layout as it was.
  ui().selection.TarsenAPI1_ClickIn(9600 * 2, 7200 * 2);  // beyond the video area
  EXPECT_EQ(window().iPaneNumClicked, -1);
  EXPECT_EQ(members().iPane, 16);
  EXPECT_TRUE(TakeRequests().isEmpty());
  EXPECT_EQ(LogLinesWith("??? Tarsen, frmDisplayTemplate, TarsenAPI1_ClickIn7() ??? ERROR, Line: ").size(),
            1);
}

TEST_F(CameraSelectionTest, ColouringWrapsPastTheLastCamera) {
  // Four cameras from 14 on are 14, 15, 0 and 1; the list comes back in button order. A count of 0
  // lights just the one camera, and each call puts out what the last one lit.
  ui().buttons.CameraColorTemp(14, 4);
  EXPECT_EQ(GreenCameraButtons(), (QList<int>{0, 1, 14, 15}));
  ui().buttons.CameraColorTemp(3, 0);
  EXPECT_EQ(GreenCameraButtons(), QList<int>{3});
  pane(3).IndexCamera = -1;  // a pane without a camera lights nothing
  ui().buttons.CameraColorTemp(3, 0);
  EXPECT_TRUE(GreenCameraButtons().isEmpty());
}

TEST_F(CameraSelectionTest, ColouringAMissingButtonLogsWhereItStopped) {
  // Leaves buttons 0 to 3 while the pane table still names sixteen cameras, so the colouring fails
  // at pane 4. A single UDTPane line shows that it stops there and does not go on through the
  // rest.
  ui().buttons.SetupCameraButtons(4);
  ui().buttons.CameraColorTemp(0, 0);
  const QStringList lines = LogLinesWith("UDTPane(");
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].endsWith("UDTPane(4).Camera=0, cmdCamera.Count=4"));
  const QStringList failure = LogLinesWith("??? Tarsen, frmDisplayTemplate, CameraColorTemp-7() ??? ERROR");
  ASSERT_EQ(failure.size(), 1);
  EXPECT_TRUE(failure[0].endsWith("Control array element '4' doesn't exist"));
}

// Sizes 1, 2 and 3 are 160 by 120, 320 by 240 and 640 by 480 pixels. A size the pane already has
// sends no request.
TEST_F(CameraSelectionTest, PlayerSizesMoveThePickedPane) {
  Click(form().cmdPane[0]);
  ConfirmViews();
  TakeRequests();
  form().mnuSmall->trigger();
  EXPECT_EQ(members().iPlayerSize, 1);
  EXPECT_EQ(TakeRequests(), QStringList{MoveViewText(0, 0, 0, 160, "120")});
  form().mnuSmall->trigger();
  EXPECT_TRUE(TakeRequests().isEmpty());  // already small at the corner
  form().ToolbarButton(2)->trigger();     // Zoom Out
  EXPECT_EQ(members().iPlayerSize, 2);
  EXPECT_EQ(TakeRequests(), QStringList{MoveViewText(0, 0, 0, 320, "240")});
  // Set by hand to show that the size menu follows iPaneNumClicked: the move goes to view 6,
  // though view 0 was moved before.
  window().iPaneNumClicked = 6;
  form().mnuLarge->trigger();
  EXPECT_EQ(TakeRequests(), QStringList{MoveViewText(6, 0, 0, 640, "480")});
}

// Zoom Out goes towards the large size and stops at 3, Zoom In stops at 1. Starting from 0, Zoom
// In settles on 1 and does not go below it.
TEST_F(CameraSelectionTest, ZoomStepsStayWithinTheThreeSizes) {
  Click(form().cmdPane[0]);
  members().iPlayerSize = 0;
  ui().layout.Toolbar1_ButtonClick("Zoom In");
  EXPECT_EQ(members().iPlayerSize, 1);
  ui().layout.Toolbar1_ButtonClick("Zoom In");
  EXPECT_EQ(members().iPlayerSize, 1);
  members().iPlayerSize = 3;
  ui().layout.Toolbar1_ButtonClick("Zoom Out");
  EXPECT_EQ(members().iPlayerSize, 3);
  members().iPlayerSize = 0;
  ui().layout.ZoomInOut();  // no size yet: the large size
  EXPECT_EQ(PaneRect(pane(0)), kFull);
  EXPECT_EQ(members().iPlayerSize, 3);
}

TEST_F(CameraSelectionTest, ToolbarDoesNothingInAGrid) {
  Click(form().cmdPane[1]);
  TakeRequests();
  // The middle size leaves room for a step either way, so an unchanged 2 shows that the handler
  // itself refuses in a grid. It is called directly because the toolbar button is disabled there.
  members().iPlayerSize = 2;
  ui().layout.Toolbar1_ButtonClick("Zoom Out");
  EXPECT_EQ(members().iPlayerSize, 2);
  EXPECT_TRUE(TakeRequests().isEmpty());
}

TEST_F(CameraSelectionTest, SetPanesTracesItsArguments) {
  std::int16_t camera = 0;
  ui().layout.SetPanes(4, camera);
  EXPECT_EQ(
      LogLinesWith("Tarsen, frmDisplayTemplate, SetPanes(7) BEGIN, Panes=4, IndexCamera=0, MaxSizeCamera=15, "
                   "lastTotalCameras=16;")
          .size(),
      1);
  EXPECT_EQ(LogLinesWith("Tarsen, frmDisplayTemplate, SetCameras(7)-2 BEGIN, iPane=4;").size(), 1);
  EXPECT_EQ(LogLinesWith("Tarsen, frmDisplayTemplate, SetPanes(7) DONE").size(), 1);
}

// No pane button chooses five panes, so SetPanes is called directly. The sources of panes 0 to 4
// are filled and that of pane 5 stays empty, which shows that the filling stops at the count asked
// for.
TEST_F(CameraSelectionTest, UnusualPaneCountFillsThePaneSources) {
  std::int16_t camera = 0;
  ASSERT_TRUE(ui().layout.SetPanes(5, camera));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(members().UDTPane[static_cast<std::size_t>(i)].IP, "127.0.0.1");
  EXPECT_EQ(members().UDTPane[5].IP, "");
  EXPECT_EQ(PaneRect(pane(15)), kMinimised);
}

}  // namespace
}  // namespace vistrand
