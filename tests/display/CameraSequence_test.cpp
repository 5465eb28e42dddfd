/*
 * Drives the camera sequence of an operator window through its buttons and timer handler, and
 * checks what the DVR is asked to do. Starting shows one group of panes and sets the timer, and a
 * tick replaces that group with the next. The tests follow this through the queued requests, the
 * pane places and iBeginPane, which holds the first pane of the coming group. TakeRequests empties
 * the queue as it reads, so earlier requests are taken out before the step being measured.
 */
#include "display/CameraSequence.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "display/ButtonColors.h"
#include "display/OperatorWindowFixture.h"

namespace vistrand {
namespace {

using test::OperatorWindowFixture;

// Left and Top are pixels but Width and Height are twips, 15 to the pixel, so the result serves
// for comparison and not as real geometry: 3200 x 2400 stands for a cell of about 213 x 160
// pixels.
QRect PaneRect(const UDTTarsenViewPane& pane) { return QRect(pane.Left, pane.Top, pane.Width, pane.Height); }

// A window showing a grid whose views the DVR has created, its sequence started.
class CameraSequenceTest : public OperatorWindowFixture {
 protected:
  // paneButton is an index, not a pane count: 0, 1, 2 and 3 select 1, 4, 9 and 16 panes.
  void StartIn(int paneButton) {
    Click(form().cmdPane[static_cast<std::size_t>(paneButton)]);
    ConfirmViews();
    // Drops the requests that laid out the grid, so that what a test takes next comes from the
    // sequence.
    TakeRequests();
    Click(form().cmdSequence);
  }
  // Calls the handler directly, so a test needs no event loop and no waiting for the 10 second
  // delay.
  void Tick() { ui().sequence.TimerSequence_Timer(); }
};

TEST_F(CameraSequenceTest, StartRunsTheFirstStepAndTheTimerAtTheDelay) {
  StartIn(2);
  EXPECT_TRUE(members().blnSeqToggle);
  EXPECT_FALSE(members().blnPauseToggle);
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdSequence), ButtonColors::Green());
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdPauseSeq), ButtonColors::ButtonFace());
  EXPECT_TRUE(form().cmdPauseSeq->isEnabled());
  EXPECT_TRUE(form().TimerSequence.isActive());
  EXPECT_EQ(form().TimerSequence.interval(), 10000);
  EXPECT_EQ(members().lSequenceInterval, 10000);
  EXPECT_TRUE(TakeRequests().isEmpty());  // the first group is on view already
  EXPECT_EQ(GreenCameraButtons(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(members().iBeginPane, 9);
}

TEST_F(CameraSequenceTest, NinePaneGroupsAlternateAndTheSecondWrapsToPanesZeroAndOne) {
  StartIn(2);
  Tick();
  QStringList expected;
  // The nine panes on view are minimized before the new group is placed, and the order of requests
  // is part of the check.
  for (int j = 0; j <= 8; ++j) expected << MoveViewMinText(j);
  // Pairs are top, left in pixels: a 640 x 480 area cut in three gives columns 213 apart and rows
  // 160 apart.
  const int cells[][2] = {{0, 0},     {0, 213}, {0, 426},   {160, 0},  {160, 213},
                          {160, 426}, {320, 0}, {320, 213}, {320, 426}};
  // Sixteen cameras do not divide by nine, so counting on from 9 passes 15 and continues at 0: the
  // eighth cell is 9 + 7 = 16, which becomes pane 0.
  const int shown[] = {9, 10, 11, 12, 13, 14, 15, 0, 1};
  for (int c = 0; c < 9; ++c) expected << MoveViewText(shown[c], cells[c][0], cells[c][1], 213, "160");
  EXPECT_EQ(TakeRequests(), expected);
  EXPECT_EQ(PaneRect(pane(0)), QRect(213, 320, 3200, 2400));
  EXPECT_EQ(PaneRect(pane(1)), QRect(426, 320, 3200, 2400));
  EXPECT_EQ(PaneRect(pane(2)), QRect(0, 0, 1, 1));
  EXPECT_EQ(GreenCameraButtons(), (QList<int>{0, 1, 9, 10, 11, 12, 13, 14, 15}));
  // A group that wrapped sets the next start to 0, not to 2, which is why two groups simply
  // alternate.
  EXPECT_EQ(members().iBeginPane, 0);

  Tick();
  EXPECT_EQ(PaneRect(pane(0)), QRect(0, 0, 3200, 2400));
  EXPECT_EQ(PaneRect(pane(8)), QRect(426, 320, 3200, 2400));
  EXPECT_EQ(PaneRect(pane(9)), QRect(0, 0, 1, 1));
  EXPECT_EQ(members().iBeginPane, 9);
}

TEST_F(CameraSequenceTest, NinePaneStepTracesEveryCell) {
  StartIn(2);
  Tick();
  EXPECT_EQ(LogLinesWith("LiveVideoSequence(7) 9, iPane=9, iBeginPane=9;").size(), 1);
  EXPECT_EQ(LogLinesWith("LiveVideoSequence(7) Minimize, 9, index2=3, iBeginPane=9;").size(), 1);
  // The eighth cell has index4=7, so its row offset is 7 - (7 Mod 3) = 6. index2=16 is the pane
  // number before the wrap, and the line checked next shows it placed as pane 0.
  EXPECT_EQ(LogLinesWith("LiveVideoSequence(7) Show, 9, (index4 - (index4 Mod 3))=6, index4=7, index2=16, "
                         "iBeginPane=9;")
                .size(),
            1);
  EXPECT_EQ(LogLinesWith("LiveVideoSequence(7) 9, TarsenViewPaneCurrent(0).Top=320, .Left=213;").size(), 1);
}

TEST_F(CameraSequenceTest, FourPaneGroupsStepThroughTheCamerasAndWrap) {
  StartIn(1);
  EXPECT_EQ(members().iBeginPane, 4);
  Tick();
  EXPECT_EQ(PaneRect(pane(4)), QRect(0, 0, 4800, 3600));
  EXPECT_EQ(PaneRect(pane(7)), QRect(320, 240, 4800, 3600));
  // The places agree with counting from the group's first pane, two to a row, with division
  // truncating towards zero. Pane 0 counts as -4, so row -2 and top -480; pane 3 counts as -1, so
  // column -1 but row 0; pane 15 counts as 11, so column 1, row 5 and top 1200.
  EXPECT_EQ(PaneRect(pane(0)), QRect(0, -480, 4800, 3600));     // above the video area
  EXPECT_EQ(PaneRect(pane(3)), QRect(-320, 0, 4800, 3600));     // left of it
  EXPECT_EQ(PaneRect(pane(15)), QRect(320, 1200, 4800, 3600));  // below it
  EXPECT_EQ(GreenCameraButtons(), (QList<int>{4, 5, 6, 7}));
  Tick();
  Tick();
  EXPECT_EQ(GreenCameraButtons(), (QList<int>{12, 13, 14, 15}));
  EXPECT_EQ(members().iBeginPane, 0);
  Tick();
  EXPECT_EQ(PaneRect(pane(0)), QRect(0, 0, 4800, 3600));
}

TEST_F(CameraSequenceTest, OnePaneStepsShowOneCameraAtATime) {
  StartIn(0);
  EXPECT_EQ(members().iBeginPane, 1);
  TakeRequests();
  Tick();
  // With one pane the new view is moved in first and the old one minimized after it, the reverse
  // of the nine-pane order.
  EXPECT_EQ(TakeRequests(), (QStringList{MoveViewText(1, 0, 0, 640, "480"), MoveViewMinText(0)}));
  EXPECT_EQ(GreenCameraButtons(), QList<int>{1});
  // Fourteen more ticks lead from camera 1 to camera 15, after which the start wraps to 0.
  for (int step = 2; step < 16; ++step) Tick();
  EXPECT_EQ(PaneRect(pane(15)), QRect(0, 0, 9600, 7200));
  EXPECT_EQ(members().iBeginPane, 0);
}

TEST_F(CameraSequenceTest, PauseHoldsTheStepsAndResumeRunsOneAtOnce) {
  StartIn(1);
  Click(form().cmdPauseSeq);
  EXPECT_TRUE(members().blnPauseToggle);
  EXPECT_FALSE(form().TimerSequence.isActive());
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdPauseSeq), ButtonColors::Green());
  TakeRequests();
  // Even a tick that arrives during the pause must send nothing, so stopping the timer is not the
  // sole guard.
  Tick();
  EXPECT_TRUE(TakeRequests().isEmpty());
  EXPECT_EQ(members().iBeginPane, 4);  // kept over the pause

  // The delay text is read again on resume, so a change made during the pause takes effect.
  form().txtDelay->setText("3");
  Click(form().cmdPauseSeq);
  EXPECT_FALSE(members().blnPauseToggle);
  EXPECT_TRUE(form().TimerSequence.isActive());
  EXPECT_EQ(form().TimerSequence.interval(), 3000);
  EXPECT_EQ(PaneRect(pane(4)), QRect(0, 0, 4800, 3600));
  EXPECT_EQ(members().iBeginPane, 8);

  Click(form().cmdSequence);  // stop
  EXPECT_FALSE(members().blnSeqToggle);
  EXPECT_FALSE(form().cmdPauseSeq->isEnabled());
  EXPECT_FALSE(form().TimerSequence.isActive());
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdSequence), ButtonColors::ButtonFace());
  Click(form().cmdSequence);  // a new start begins at the first group
  EXPECT_EQ(PaneRect(pane(0)), QRect(0, 0, 4800, 3600));
  EXPECT_EQ(members().iBeginPane, 4);
}

struct DelayCase {
  const char* text;
  int interval;  // 0: refused
};

class SequenceDelay : public CameraSequenceTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(SequenceDelay, DelayTextSetsTheIntervalOrLeavesTheTimerOff) {
  form().txtDelay->setText(GetParam().text);
  StartIn(1);
  EXPECT_TRUE(members().blnSeqToggle);
  EXPECT_FALSE(members().blnPauseToggle);
  // A delay refused at the start is logged under the pause button's handler, so the search uses
  // that name.
  const QStringList failures =
      LogLinesWith("??? Tarsen, frmDisplayTemplate, cmdPauseSeq_Click-7() ??? ERROR, Line: ");
  if (GetParam().interval == 0) {
    EXPECT_FALSE(form().TimerSequence.isActive());
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(members().iBeginPane, 0);  // no step ran
  } else {
    EXPECT_TRUE(form().TimerSequence.isActive());
    EXPECT_EQ(form().TimerSequence.interval(), GetParam().interval);
    EXPECT_TRUE(failures.isEmpty());
  }
}

// Leading space is skipped and a fraction dropped, so 2.5 gives 2000 ms. Zero, negative and
// non-numeric texts are refused, as is 3000000, whose 3,000,000,000 ms exceed the 32-bit limit of
// 2,147,483,647.
INSTANTIATE_TEST_SUITE_P(Texts, SequenceDelay,
                         ::testing::Values(DelayCase{"10", 10000}, DelayCase{" 2.5", 2000},
                                           DelayCase{"abc", 0}, DelayCase{"", 0}, DelayCase{"0", 0},
                                           DelayCase{"-4", 0}, DelayCase{"3000000", 0}));

TEST_F(CameraSequenceTest, RefusedDelayRecoversAfterPauseAndResume) {
  form().txtDelay->setText("abc");
  StartIn(1);
  ASSERT_FALSE(form().TimerSequence.isActive());
  form().txtDelay->setText("5");
  // The refused start still counts as running and not paused, so the first click pauses and the
  // second reads the new delay.
  Click(form().cmdPauseSeq);
  Click(form().cmdPauseSeq);
  EXPECT_TRUE(form().TimerSequence.isActive());
  EXPECT_EQ(form().TimerSequence.interval(), 5000);
}

TEST_F(CameraSequenceTest, ClickIntoTheVideoStopsTheSequenceButLeavesItsTimer) {
  StartIn(1);
  ClickVideo(10, 10);
  EXPECT_FALSE(members().blnSeqToggle);
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdSequence), ButtonColors::ButtonFace());
  EXPECT_TRUE(form().cmdPauseSeq->isEnabled());
  EXPECT_TRUE(form().TimerSequence.isActive());
  EXPECT_EQ(members().iPane, 1);
  TakeRequests();
  // The timer is still active here, so a late tick has to find blnSeqToggle cleared and do
  // nothing.
  Tick();
  EXPECT_TRUE(TakeRequests().isEmpty());
}

TEST_F(CameraSequenceTest, PaneButtonsAreIgnoredWhileTheSequenceRuns) {
  StartIn(1);
  TakeRequests();
  Click(form().cmdPane[2]);
  EXPECT_EQ(members().iPane, 4);
  EXPECT_TRUE(TakeRequests().isEmpty());
  EXPECT_EQ(ButtonColors::BackColor(*form().cmdPane[1]), ButtonColors::Green());
}

TEST_F(CameraSequenceTest, EveryCameraOnViewLeavesNothingToSequence) {
  StartIn(3);
  EXPECT_FALSE(members().blnSeqToggle);
  EXPECT_FALSE(form().TimerSequence.isActive());
  EXPECT_FALSE(form().cmdPauseSeq->isEnabled());
}

}  // namespace
}  // namespace vistrand
