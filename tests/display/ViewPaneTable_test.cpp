/*
 * Calls the pane table's operations on a recording window and compares the exact request texts,
 * the pane flags and the log. The flags for a created view, a started stream and an ended stream
 * decide what an operation sends. No DVR answers here, so the tests play its answers by setting
 * flags or calling the update methods. While a window is closing, an operation that finds nothing
 * left to wait for advances the closing steps, which the recording window counts.
 */
#include "display/ViewPaneTable.h"

#include <gtest/gtest.h>

#include "display/RecordingPaneWindow.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/LogSwitches.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

// Gives each test its own recording window, so pane flags and step counters start from the same
// state. The fixed time 10:25:22 makes the handle number 36000 + 1500 + 22 = 37522 in each move
// request.
class ViewPaneTableTest : public test::ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    Switches().blnUnattended = true;
    SetLocalClock([] { return QDateTime(QDate(2009, 12, 11), QTime(10, 25, 22)); });
  }
  UDTTarsenViewPane& pane(int i) { return window.TarsenViewPaneCurrent[i]; }
  ViewPaneTable& panes() { return window.TarsenViewPaneCurrent; }
  QString mainLog() const { return mainLogLines().join(QStringLiteral("\n")); }

  test::RecordingPaneWindow window;
};

TEST_F(ViewPaneTableTest, CreateViewAsksForTheViewOrBeginsTheStreamOfAViewWithACamera) {
  // Sizes are stored 15 times larger than they are sent: 9600 / 15 = 640 and 7200 / 15 = 480.
  pane(0).Width = 9600;
  pane(0).Height = 7200;
  // Camera indexes count from 0 and channels from 1, so index 3 is sent as channel 4. The first
  // call still asks for the view, since it is not created yet.
  pane(0).IndexCamera = 3;
  ASSERT_TRUE(panes().CreateView(0));
  pane(0).blnViewCreated = true;
  ASSERT_TRUE(panes().CreateView(0));
  // With -1 there is no camera to stream, so even a created view is asked for again.
  pane(0).IndexCamera = -1;
  ASSERT_TRUE(panes().CreateView(0));
  EXPECT_EQ(
      window.requests,
      QStringList(
          {QStringLiteral("<REQUEST>CreateView</REQUEST><VIEW>DVR1-VIEW-0</VIEW><TOP>0</TOP><LEFT>0</LEFT>"
                          "<WIDTH>640</WIDTH><HEIGHT>480</HEIGHT><RESOLUTION>1CIF</RESOLUTION>"),
           QStringLiteral("<REQUEST>BeginLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS>"
                          "<CHANNEL>4</CHANNEL>"),
           QStringLiteral("<REQUEST>CreateView</REQUEST><VIEW>DVR1-VIEW-0</VIEW><TOP>0</TOP><LEFT>0</LEFT>"
                          "<WIDTH>640</WIDTH><HEIGHT>480</HEIGHT><RESOLUTION>1CIF</RESOLUTION>")}));
}

TEST_F(ViewPaneTableTest, BeginLiveStreamNeedsACreatedViewAndSendsNothingWithoutACamera) {
  EXPECT_FALSE(panes().BeginLiveStreamB(0));
  pane(0).blnViewCreated = true;
  pane(0).IndexCamera = -1;
  // True means only that nothing failed. Without a camera no request goes out.
  EXPECT_TRUE(panes().BeginLiveStreamB(0));
  EXPECT_TRUE(window.requests.isEmpty());
  // BeginLiveStream names the DVR by sLogicalName, the closing requests by sConnectedVS.
  window.sLogicalName = QStringLiteral("DVR-NOW");
  pane(0).IndexCamera = 0;
  EXPECT_TRUE(panes().BeginLiveStreamC(QStringLiteral("DVR1-VIEW-0")));
  // The lower-case name matches no pane and sends nothing, yet the answer is true. The single
  // request expected below comes from the call before.
  EXPECT_TRUE(panes().BeginLiveStreamC(QStringLiteral("dvr1-view-0")));  // names compare exactly
  EXPECT_EQ(
      window.requests,
      QStringList(QStringLiteral(
          "<REQUEST>BeginLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR-NOW</VS><CHANNEL>1</CHANNEL>")));
}

TEST_F(ViewPaneTableTest, ChangeViewCreatesAMissingViewWithThePanesOwnCameraThenMovesIt) {
  // Pane 4 of the 9-pane grid.
  pane(4).Top = 160;
  pane(4).Left = 213;
  // 3200 / 15 gives 213.333333333333 in the CreateView, while the MoveView carries the whole
  // number 213. Top and Left are sent as stored, without the division.
  pane(4).Width = 3200;
  pane(4).Height = 2400;
  // Differs from the pane number on purpose, so that the change to camera 4 can be seen.
  pane(4).IndexCamera = 9;
  std::int16_t index = 4;
  ASSERT_TRUE(panes().ChangeView(index));
  EXPECT_EQ(pane(4).IndexCamera, 4);
  EXPECT_EQ(
      window.requests,
      QStringList({QStringLiteral(
                       "<REQUEST>CreateView</REQUEST><VIEW>DVR1-VIEW-4</VIEW><TOP>160</TOP><LEFT>213</LEFT>"
                       "<WIDTH>213.333333333333</WIDTH><HEIGHT>160</HEIGHT><RESOLUTION>1CIF</RESOLUTION>"),
                   QStringLiteral(
                       "<REQUEST>MoveView</REQUEST><VIEW>DVR1-VIEW-4</VIEW><HANDLE>DVR1-VIEW-4-37522</HANDLE>"
                       "<TOP>160</TOP><LEFT>213</LEFT><WIDTH>213</WIDTH><HEIGHT>160</HEIGHT>")}));
  // A created view is only moved.
  window.requests.clear();
  pane(4).blnViewCreated = true;
  pane(4).IndexCamera = 7;
  ASSERT_TRUE(panes().ChangeView(index));
  // Camera 7 stays, because the pane's own camera is put in only when the view has to be created.
  EXPECT_EQ(pane(4).IndexCamera, 7);
  ASSERT_EQ(window.requests.size(), 1);
  EXPECT_TRUE(window.requests[0].startsWith(QStringLiteral("<REQUEST>MoveView</REQUEST>")));
}

TEST_F(ViewPaneTableTest, MoveViewMinSendsTheStoredGeometryUndividedLeftBeforeTopOnlyForACreatedView) {
  pane(2).Top = 0;
  pane(2).Left = 0;
  // Goes out as 1. The division by 15 that ChangeView applies to sizes is not made here.
  pane(2).Width = 1;
  pane(2).Height = 1;
  pane(2).blnViewSize = true;
  // A view that is not created gives true but no request, so the result does not tell whether
  // anything was sent.
  EXPECT_TRUE(panes().MoveViewMin(2));
  EXPECT_TRUE(window.requests.isEmpty());
  pane(2).blnViewCreated = true;
  EXPECT_TRUE(panes().MoveViewMin(2));
  // Sending the minimal move also clears the size flag that was set above.
  EXPECT_FALSE(pane(2).blnViewSize);
  EXPECT_EQ(window.requests,
            QStringList(QStringLiteral(
                "<REQUEST>MoveView</REQUEST><VIEW>DVR1-VIEW-2</VIEW><HANDLE>DVR1-VIEW-2-37522</HANDLE>"
                "<LEFT>0</LEFT><TOP>0</TOP><HEIGHT>1</HEIGHT><WIDTH>1</WIDTH>")));
}

TEST_F(ViewPaneTableTest, EndLiveStreamEndsRunningStreamsAndClearsTheirCameras) {
  // Pane 1 is in use too, but the recording window starts it with blnEndLiveStream set, so only
  // pane 0 has a stream to end.
  window.TotalPanes = 2;
  pane(0).blnLiveStreamStarted = true;
  pane(0).blnEndLiveStream = false;
  // Index 5 is channel 6 in the request. The channel has to be read before the index is cleared to
  // -1.
  pane(0).IndexCamera = 5;
  ASSERT_TRUE(panes().EndLiveStream());
  EXPECT_EQ(
      window.requests,
      QStringList(QStringLiteral(
          "<REQUEST>EndLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>6</CHANNEL>")));
  EXPECT_TRUE(window.blnEndLiveStreamSent);
  // All three camera fields are cleared as soon as the request is sent, without waiting for the
  // answer.
  EXPECT_EQ(pane(0).IndexCamera, -1);
  EXPECT_EQ(pane(0).IndexCameraLast, -1);
  EXPECT_EQ(pane(0).IndexCameraNext, -1);
  EXPECT_EQ(window.step2 + window.step3, 0);  // the request was sent: the answer advances
}

TEST_F(ViewPaneTableTest, ClosingWithNoStreamOrViewAdvancesAtOnce) {
  const struct {
    QString currentView;
    int step2;
    // Without a current view there is nothing to delete, so the closing goes straight to step 3.
    // With a current view it takes step 2 first.
    int step3;
  } cases[] = {{QString(), 0, 1}, {QStringLiteral("DVR1-VIEW-0"), 1, 0}};
  for (const auto& c : cases) {
    // A new window for each case keeps the step counts of one case out of the next.
    test::RecordingPaneWindow closing;
    closing.blnInDeviceFormClose = true;
    closing.sCurrentViewName = c.currentView;
    ASSERT_TRUE(closing.TarsenViewPaneCurrent.EndLiveStream());
    EXPECT_TRUE(closing.requests.isEmpty());
    EXPECT_EQ(closing.step2, c.step2);
    EXPECT_EQ(closing.step3, c.step3);
  }
  // No view left: the delete step goes straight on to closing the connection.
  window.blnInDeviceFormClose = true;
  // Stands for a closing that has reached the delete step. DeleteView clears the flag as it moves
  // on, which keeps the step from being taken twice.
  window.blnDeviceFormCloseStep2 = true;
  ASSERT_TRUE(panes().DeleteView());
  EXPECT_FALSE(window.blnDeviceFormCloseStep2);
  EXPECT_EQ(window.step3, 1);
  // Outside the closing sequence nothing advances.
  test::RecordingPaneWindow idle;
  // blnInDeviceFormClose is not set on this window, so finding nothing to end or delete has no
  // effect on the steps.
  ASSERT_TRUE(idle.TarsenViewPaneCurrent.EndLiveStream());
  ASSERT_TRUE(idle.TarsenViewPaneCurrent.DeleteView());
  EXPECT_EQ(idle.step2 + idle.step3, 0);
}

TEST_F(ViewPaneTableTest, DeleteViewDeletesCreatedViewsOfThePanesInUse) {
  // Panes 0 to 2 are in use. Pane 1 has no created view, and pane 3 has one but lies beyond the
  // count, so neither gets a request.
  window.TotalPanes = 3;
  pane(0).blnViewCreated = true;
  pane(2).blnViewCreated = true;
  pane(3).blnViewCreated = true;  // beyond the panes in use
  window.blnInDeviceFormClose = true;
  ASSERT_TRUE(panes().DeleteView());
  EXPECT_EQ(window.requests,
            QStringList({QStringLiteral("<REQUEST>DeleteView</REQUEST><VIEW>DVR1-VIEW-0</VIEW>"),
                         QStringLiteral("<REQUEST>DeleteView</REQUEST><VIEW>DVR1-VIEW-2</VIEW>")}));
  // Two deletions are still unanswered, so the closing must wait.
  EXPECT_EQ(window.step3, 0);
  EXPECT_FALSE(panes().CheckViewDeleted());
  panes().UpdateTarsenViewPaneViewCreated(QStringLiteral("DVR1-VIEW-0"), false);
  panes().UpdateTarsenViewPaneViewCreated(QStringLiteral("DVR1-VIEW-2"), false);
  // True although pane 3 still has its view, because the check covers only the panes in use.
  EXPECT_TRUE(panes().CheckViewDeleted());
}

TEST_F(ViewPaneTableTest, LastEndedStreamMovesTheClosingSequenceOn) {
  const struct {
    bool failed;
    QString view;
    int step2;
    int step3;
  } cases[] = {{false, QStringLiteral("DVR1-VIEW-0"), 1, 0},
               {false, QString(), 0, 1},
               {true, QStringLiteral("DVR1-VIEW-0"), 0, 1}};
  for (const auto& c : cases) {
    test::RecordingPaneWindow closing;
    closing.TotalPanes = 2;
    // Each case sets exactly one of the two flags that let an ended stream move the closing on.
    closing.blnDeviceFormCloseStep1 = !c.failed;
    closing.blnConnectionFailed = c.failed;
    for (int i = 0; i < 2; ++i) {
      closing.TarsenViewPaneCurrent[i].blnLiveStreamStarted = true;
      closing.TarsenViewPaneCurrent[i].blnEndLiveStream = false;
    }
    // The first ended stream leaves the other running: nothing moves.
    closing.TarsenViewPaneCurrent.LiveStreamEndAndClose(QStringLiteral("DVR1-VIEW-1"));
    EXPECT_EQ(closing.step2 + closing.step3, 0);
    // Pane 0 takes the name passed in the next call, so the search finds it in the case with the
    // empty name too.
    closing.TarsenViewPaneCurrent[0].ViewName = c.view;
    closing.TarsenViewPaneCurrent.LiveStreamEndAndClose(c.view);
    EXPECT_FALSE(closing.blnDeviceFormCloseStep1);
    EXPECT_EQ(closing.step2, c.step2);
    EXPECT_EQ(closing.step3, c.step3);
  }
}

TEST_F(ViewPaneTableTest, UpdatesSearchTheirRangeAndIgnoreUnknownViews) {
  // Index 16 lies just past the live panes 0 to 15, but the search for views includes it.
  EXPECT_TRUE(panes().UpdateTarsenViewPaneViewCreated(QStringLiteral("DVR1-VIEW-16"), true));
  EXPECT_TRUE(pane(16).blnViewCreated);
  // The answer is true although no flag changes, as the next line shows.
  EXPECT_TRUE(panes().UpdateTarsenViewPaneLiveStreamStarted(QStringLiteral("DVR1-VIEW-16"), true));
  EXPECT_FALSE(pane(16).blnLiveStreamStarted);  // live streams are searched in panes 0 to 15 only
  EXPECT_TRUE(panes().UpdateTarsenViewPaneLiveStreamStarted(QStringLiteral("DVR1-VIEW-5"), true));
  EXPECT_TRUE(pane(5).blnLiveStreamStarted);
  // The started and ended flags are kept opposite. Starting the stream clears the ended flag, and
  // the end below turns both round again.
  EXPECT_FALSE(pane(5).blnEndLiveStream);
  EXPECT_TRUE(panes().UpdateTarsenViewPaneViewSize(QStringLiteral("DVR1-VIEW-5"), true));
  EXPECT_TRUE(pane(5).blnViewSize);
  EXPECT_TRUE(panes().UpdateTarsenViewPaneEndLiveStream(QStringLiteral("DVR1-VIEW-5")));
  EXPECT_FALSE(pane(5).blnLiveStreamStarted);
  EXPECT_TRUE(pane(5).blnEndLiveStream);
  // An unknown name is passed over without a failure, so a caller cannot tell from the result
  // whether a pane was updated.
  EXPECT_TRUE(panes().UpdateTarsenViewPaneViewCreated(QStringLiteral("NO-SUCH-VIEW"), true));
}

TEST_F(ViewPaneTableTest, GetPaneIndexFindsTheLivePaneOrLogsAndAnswersZero) {
  EXPECT_EQ(panes().GetPaneIndex(QStringLiteral("DVR1-VIEW-7")), 7);
  // 0 is also the answer for the first pane, so only the log line tells a miss from a hit. The
  // index2=16 in it shows that the search ran through panes 0 to 15.
  EXPECT_EQ(panes().GetPaneIndex(QStringLiteral("DVR1-VIEW-16")), 0);
  EXPECT_TRUE(mainLog().contains(QStringLiteral(
      "Tarsen, frmDisplayTemplate, GetPaneIndex(2-3-900) ??? ERROR, index2=16, sView=DVR1-VIEW-16;")));
}

TEST_F(ViewPaneTableTest, AnIndexOutsideTheTableTakesTheFailurePath) {
  // 17 is the first index past the table, as view 16 still exists. The operation answers false and
  // logs the failure, and no request goes out.
  EXPECT_FALSE(panes().CreateView(17));
  EXPECT_FALSE(panes().BeginLiveStreamB(-1));
  std::int16_t index = 17;
  EXPECT_FALSE(panes().ChangeView(index));
  EXPECT_TRUE(window.requests.isEmpty());
  EXPECT_TRUE(
      mainLog().contains(QStringLiteral("??? Tarsen, frmDisplayTemplate, CreateView-2-3-900() ??? ERROR")));
  EXPECT_TRUE(
      mainLog().contains(QStringLiteral("??? Tarsen, frmDisplayTemplate, ChangeView-2-3-900() ??? ERROR")));
}

TEST_F(ViewPaneTableTest, LiveStreamSwitchesACameraByEndingTheOldStreamFirst) {
  window.TotalPanes = 1;
  pane(0).blnLiveStreamStarted = true;
  pane(0).IndexCamera = 2;
  pane(0).IndexCameraLast = 2;
  // The next camera, 5, differs from the running one, 2, which is what makes this a switch.
  pane(0).IndexCameraNext = 5;
  panes().LiveStream();
  // Only the end of the old stream, channel 3 for index 2, is sent in this call. The flag records
  // that a switch is under way, and no request for camera 5 goes out yet.
  EXPECT_TRUE(window.blnSwitchCamera);
  EXPECT_EQ(window.sSwitchedCamera, QStringLiteral("-1"));
  EXPECT_EQ(
      window.requests,
      QStringList(QStringLiteral(
          "<REQUEST>EndLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>3</CHANNEL>")));
  // Another DVR than the configured one: the pane is created instead.
  test::RecordingPaneWindow other;
  // sLogicalNameOrg stays DVR1, so the current name and the configured name now differ.
  other.sLogicalName = QStringLiteral("DVR2");
  other.TarsenViewPaneCurrent[0].IndexCameraNext = 5;
  EXPECT_TRUE(other.TarsenViewPaneCurrent.LiveStreamB(0));
  EXPECT_FALSE(other.blnSwitchCamera);
  ASSERT_EQ(other.requests.size(), 1);
  EXPECT_TRUE(other.requests[0].startsWith(QStringLiteral("<REQUEST>CreateView</REQUEST>")));
}

TEST_F(ViewPaneTableTest, SetPaneParametersFillsTheConnectionFieldsAndAllThreeCameras) {
  // The one camera number at the end fills the current, last and next camera alike.
  panes().SetPaneParameters(3, QStringLiteral("10.1.1.20"), QStringLiteral("DVR1"), 5000,
                            QStringLiteral("op"), QStringLiteral("pw"), 6);
  EXPECT_EQ(pane(3).IP, QStringLiteral("10.1.1.20"));
  EXPECT_EQ(pane(3).LogicalName, QStringLiteral("DVR1"));
  EXPECT_EQ(pane(3).PortLiveVideo, 5000);
  EXPECT_EQ(pane(3).UserName, QStringLiteral("op"));
  EXPECT_EQ(pane(3).Password, QStringLiteral("pw"));
  EXPECT_EQ(pane(3).IndexCamera, 6);
  EXPECT_EQ(pane(3).IndexCameraLast, 6);
  EXPECT_EQ(pane(3).IndexCameraNext, 6);
  // The call is checked by its log line, since index 17 has no pane whose fields could be read.
  panes().SetPaneParameters(17, {}, {}, 0, {}, {}, 0);
  EXPECT_TRUE(
      mainLog().contains(QStringLiteral("??? Tarsen, frmDisplayTemplate, SetPaneParameters() ??? ERROR")));
}

TEST_F(ViewPaneTableTest, HandleTimeIsTheWholeSecondsSinceMidnight) {
  EXPECT_EQ(ViewPaneTable::GetHandleTime(), QStringLiteral("37522"));
  // The 999 ms are dropped, not rounded up, so the result is 0. This clock lasts for this test
  // only, as SetUp sets the usual one again.
  SetLocalClock([] { return QDateTime(QDate(2009, 12, 11), QTime(0, 0, 0, 999)); });
  EXPECT_EQ(ViewPaneTable::GetHandleTime(), QStringLiteral("0"));
}

TEST_F(ViewPaneTableTest, SetupIndexCameraFillsAllPanesOrOne) {
  std::vector<std::int16_t> cameras;
  // Twenty values, 100 to 119, for sixteen panes: the last four must be left unused.
  for (std::int16_t i = 0; i < 20; ++i) cameras.push_back(static_cast<std::int16_t>(i + 100));
  // A pane number fills that pane alone, from the same place in the table: pane 3 gets 103 and the
  // others stay 0.
  window.SetupIndexCamera(cameras, 3);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(window.iPaneStartCamera[i], i == 3 ? 103 : 0) << i;
  // The table has an entry 16, but there is no such start pane, so nothing changes.
  window.SetupIndexCamera(cameras, 16);
  EXPECT_EQ(window.iPaneStartCamera[15], 0);
  // -1 fills all sixteen panes, pane i with 100 + i.
  window.SetupIndexCamera(cameras, -1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(window.iPaneStartCamera[i], 100 + i);
  // A short table fills what it has and takes the failure path.
  window.SetupIndexCamera({7, 7, 7}, -1);
  EXPECT_EQ(window.iPaneStartCamera[2], 7);
  // Pane 3 keeps the 103 of the earlier fill. The failure stops the filling but does not undo the
  // panes already written.
  EXPECT_EQ(window.iPaneStartCamera[3], 103);
  EXPECT_TRUE(
      mainLog().contains(QStringLiteral("??? Tarsen, frmDisplayTemplate, SetupIndexCamera() ??? ERROR")));
}

}  // namespace
}  // namespace vistrand
