/*
 * Drives a real display window against a simulated DVR over a local TCP link. Clicks on the form
 * lead to requests, the simulator answers, and the window handles the answers while events and
 * ticks run. Each test therefore clicks, waits in RunUntil until the views reach the wanted state,
 * and only then compares the remaining rectangles and channels. SetUp ends with a connected
 * window, which the clicks rely on.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

#include "components/dvrcontrol/TarsenApi.h"
#include "display/OperatorDisplay.h"
#include "dvr/DisplayWindowFixture.h"
#include "dvrsim/DvrSimulator.h"

namespace vistrand {
namespace {

// The operator's window in debug mode: the real display window, shown on the
// offscreen platform, its DVR control linked over TCP to a simulated DVR.
class OperatorDisplayWindowTest : public test::DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    DvrSimulatorSettings settings;
    settings.logicalName = QStringLiteral("Vistrand-3");
    settings.users.insert(QStringLiteral("operator"), QStringLiteral("s3cret!"));
    settings.keepAliveMs = 0;
    dvr_ = std::make_unique<DvrSimulator>(settings);
    // The simulator must listen before FillWindow, because the window is given the port that dvr_
    // reports.
    ASSERT_TRUE(dvr_->listen());
    FillWindow(QStringLiteral("127.0.0.1"), QString::number(dvr_->port()));
    window->ShowForm();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The link comes up through the event loop; without this wait a test could click before the
    // window is connected.
    ASSERT_TRUE(RunUntil([&] { return window->blnVistrandConnected; }));
  }
  void TearDown() override {
    // Stopped first so that no parse tick runs while the simulator and the window are being taken
    // down.
    window->TimerParseXml.stop();
    dvr_.reset();
    DisplayWindowFixture::TearDown();
  }

  OperatorDisplay& ui() { return *window->Operator; }
  const TarsenView* View(int pane) const {
    return window->TarsenAPI1->view(QStringLiteral("Vistrand-3-VIEW-%1").arg(pane));
  }
  // A view that does not exist yet gives a null rectangle, so a wait on it simply goes on.
  QRect ViewRect(int pane) const { return View(pane) ? View(pane)->rect : QRect(); }
  bool Live(int first, int last) const {
    for (int pane = first; pane <= last; ++pane)
      if (View(pane) == nullptr || !View(pane)->live) return false;
    return true;
  }
  // Runs the event loop and the window's parse timer until done() holds, at most 5 s.
  template <typename Done>
  bool RunUntil(Done done) {
    const QDeadlineTimer deadline(5000);
    // done() is tested before the deadline, so a condition that already holds succeeds without
    // running any event.
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      Tick();
    }
    return true;
  }

  std::unique_ptr<DvrSimulator> dvr_;
};

TEST_F(OperatorDisplayWindowTest, ShownWindowIsLaidOutAndCaptioned) {
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Vistrand-3 - Lobby DVR     (1.0.0)");
  EXPECT_EQ(window->size(), QSize(656, 626));
  EXPECT_EQ(window->TarsenAPI1->geometry(), QRect(5, 97, 640, 480));
  EXPECT_EQ(window->TarsenViewPaneCurrent[5].ViewName, "Vistrand-3-VIEW-5");
  EXPECT_TRUE(window->TarsenAPI1->views().isEmpty());  // nothing asked for yet
}

TEST_F(OperatorDisplayWindowTest, FourPaneButtonBringsUpFourLiveViewsInTheirCells) {
  QTest::mouseClick(ui().form.cmdPane[1], Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return Live(0, 3); }));
  EXPECT_EQ(ViewRect(0), QRect(0, 0, 320, 240));
  EXPECT_EQ(ViewRect(1), QRect(320, 0, 320, 240));
  EXPECT_EQ(ViewRect(3), QRect(320, 240, 320, 240));
  // Channels count from 1 and panes from 0: pane 2 shows channel 3, as in the request text checked
  // below.
  for (int pane = 0; pane < 4; ++pane) EXPECT_EQ(View(pane)->channel, pane + 1);
  EXPECT_EQ(View(4), nullptr);
  EXPECT_TRUE(
      dvr_->requests().contains("<REQUEST>BeginLiveStream</REQUEST><VIEW>Vistrand-3-VIEW-2</"
                                "VIEW><VS>Vistrand-3</VS><CHANNEL>3</CHANNEL>"));
}

TEST_F(OperatorDisplayWindowTest, ClickIntoAGridShowsThatPaneAloneAndShrinksTheOthers) {
  QTest::mouseClick(ui().form.cmdPane[1], Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return Live(0, 3); }));
  // With cells of 320 by 240, x 500 falls in the right column and y 400 in the lower row, which is
  // pane 3.
  QTest::mouseClick(window->TarsenAPI1, Qt::LeftButton, {}, QPoint(500, 400));
  ASSERT_TRUE(RunUntil([&] { return ViewRect(3) == QRect(0, 0, 640, 480); }));
  ASSERT_TRUE(RunUntil([&] { return ViewRect(0) == QRect(0, 0, 1, 1); }));
  EXPECT_EQ(ViewRect(1), QRect(0, 0, 1, 1));
  EXPECT_EQ(window->iPaneNumClicked, 3);
}

TEST_F(OperatorDisplayWindowTest, FourPaneSequenceMovesTheNextGroupIntoView) {
  QTest::mouseClick(ui().form.cmdPane[1], Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return Live(0, 3); }));
  QTest::mouseClick(ui().form.cmdSequence, Qt::LeftButton);
  ASSERT_TRUE(ui().form.TimerSequence.isActive());
  // Calling the handler directly spares the test the wait for the timer's interval.
  ui().sequence.TimerSequence_Timer();
  ASSERT_TRUE(RunUntil([&] { return Live(4, 7) && ViewRect(0).top() < 0; }));
  EXPECT_EQ(ViewRect(4), QRect(0, 0, 320, 240));
  EXPECT_EQ(ViewRect(7), QRect(320, 240, 320, 240));
  // The old group keeps its size and moves up by the control's full height, from top 0 to -480.
  EXPECT_EQ(ViewRect(0), QRect(0, -480, 320, 240));  // above the visible area
  EXPECT_EQ(View(7)->channel, 8);
}

}  // namespace
}  // namespace vistrand
