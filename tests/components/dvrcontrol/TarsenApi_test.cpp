/*
 * Drives the control as its host would, with request texts in and Response texts out, read one by
 * one through nextResponse. No test here logs in to the fixture's simulator, so the answers are
 * those the control gives by itself: for its own views, and for DVR requests while there is no
 * link. The remaining tests cover the widget side, with geometry in twips, click and drop signals,
 * and painting.
 */
#include "components/dvrcontrol/TarsenApi.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "DvrLinkFixture.h"

namespace vistrand::test {
namespace {

using TarsenApiTest = DvrLinkFixture;

// The width carries a fraction, 3200 / 15, and the view created from it is 213 pixels wide.
const QString kCreateView = QStringLiteral(
    "<REQUEST>CreateView</REQUEST><VIEW>DVR1-VIEW-0</VIEW><TOP>0</TOP><LEFT>0</LEFT><WIDTH>213.333333333333</"
    "WIDTH>"
    "<HEIGHT>160</HEIGHT><RESOLUTION>1CIF</RESOLUTION>");

// The list can be checked right after the requests because no event loop has run yet; an answer
// given inside Request would already be in it. Afterwards the answers come in the order of the
// requests.
TEST_F(TarsenApiTest, AnswersComeFromTheEventLoopNeverInsideTheRequest) {
  control->Request(kCreateView);
  control->Request(QStringLiteral("<REQUEST>Close</REQUEST><VS>DVR1</VS>"));
  EXPECT_TRUE(responses.isEmpty());
  EXPECT_EQ(nextResponse(),
            "<RESPONSE>CREATEVIEW</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><MESSAGE>VIEWCREATED</MESSAGE>");
  EXPECT_EQ(nextResponse(), "<RESPONSE>CLOSE</RESPONSE><VS>DVR1</VS><MESSAGE>SERVER CLOSED</MESSAGE>");
}

// The steps build on one another with a single control. A successful move changes the rectangle,
// and the steps that fail must leave it as it was, which is why 1 by 1 is expected several times
// after the minimised form.
TEST_F(TarsenApiTest, KeepsItsViewsAndAnswersViewRequestsItself) {
  struct Step {
    QString request;
    QString answer;
    QRect rect;  // of DVR1-VIEW-0 afterwards; null when it is gone
  };
  // The HANDLE is accepted but does not come back in the answer.
  const QString move =
      QStringLiteral("<REQUEST>MoveView</REQUEST><VIEW>DVR1-VIEW-0</VIEW><HANDLE>DVR1-VIEW-0-37522</HANDLE>");
  const QString moved = QStringLiteral(
      "<RESPONSE>MOVEVIEW</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><MESSAGE>SIZE/POSITION CHANGED</MESSAGE>");
  const Step steps[] = {
      {kCreateView, "<RESPONSE>CREATEVIEW</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><MESSAGE>VIEWCREATED</MESSAGE>",
       QRect(0, 0, 213, 160)},
      {move + "<TOP>10</TOP><LEFT>20</LEFT><WIDTH>213</WIDTH><HEIGHT>160</HEIGHT>", moved,
       QRect(20, 10, 213, 160)},
      // The minimised form: undivided values, LEFT before TOP.
      {move + "<LEFT>0</LEFT><TOP>0</TOP><HEIGHT>1</HEIGHT><WIDTH>1</WIDTH>", moved, QRect(0, 0, 1, 1)},
      {move + "<TOP>x</TOP>",
       "<RESPONSE>MOVEVIEW</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><MESSAGE>FAILED</MESSAGE>", QRect(0, 0, 1, 1)},
      {"<REQUEST>MoveView</REQUEST><VIEW>DVR1-VIEW-5</VIEW><TOP>0</TOP>",
       "<RESPONSE>MOVEVIEW</RESPONSE><VIEW>DVR1-VIEW-5</VIEW><MESSAGE>VIEW DOES NOT EXIST</MESSAGE>",
       QRect(0, 0, 1, 1)},
      {"<REQUEST>DeleteView</REQUEST><VIEW>DVR1-VIEW-5</VIEW>",
       "<RESPONSE>DELETEVIEW</RESPONSE><VIEW>DVR1-VIEW-5</VIEW><MESSAGE>VIEW DOES NOT EXIST</MESSAGE>",
       QRect(0, 0, 1, 1)},
      {"<REQUEST>DeleteView</REQUEST><VIEW>DVR1-VIEW-0</VIEW>",
       "<RESPONSE>DELETEVIEW</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><MESSAGE>VIEWDELETED</MESSAGE>", QRect()},
  };
  for (const Step& step : steps) {
    control->Request(step.request);
    EXPECT_EQ(nextResponse(), step.answer) << step.request.toStdString();
    const TarsenView* shown = control->view(QStringLiteral("DVR1-VIEW-0"));
    // A default QRect is 0 by 0 and therefore null, while the minimised QRect(0, 0, 1, 1) is not,
    // so that one still counts as an existing view.
    if (step.rect.isNull()) {
      EXPECT_EQ(shown, nullptr);
    } else {
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->rect, step.rect) << step.request.toStdString();
    }
  }
  EXPECT_TRUE(dvr->requests().isEmpty()) << "view requests never travel";
}

// Close and EndLiveStream ask for a state that already holds without a link, so they are answered
// as done; the others need a DVR and get NO SERVER PROVIDED. Whole texts are compared, so the
// order of elements counts: the BeginLiveStream answer has VS before VIEW, the reverse of its
// request, and no CHANNEL.
TEST_F(TarsenApiTest, WithoutALinkRequestsGetTheirCertainOrNoServerAnswers) {
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {"<REQUEST>Close</REQUEST><VS>DVR1</VS>",
       "<RESPONSE>CLOSE</RESPONSE><VS>DVR1</VS><MESSAGE>SERVER CLOSED</MESSAGE>"},
      {"<REQUEST>EndLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>",
       "<RESPONSE>ENDLIVESTREAM</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>"
       "<MESSAGE>LIVE STREAM ENDED</MESSAGE>"},
      {"<REQUEST>BeginLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>",
       "<RESPONSE>BEGINLIVESTREAM</RESPONSE><VS>DVR1</VS><VIEW>DVR1-VIEW-0</VIEW><MESSAGE>NO SERVER "
       "PROVIDED</MESSAGE>"},
      // No CHANNEL in the TriggerStop answer: the window logs one there as unexpected.
      {"<REQUEST>TriggerStop</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL>",
       "<RESPONSE>TRIGGERSTOP</RESPONSE><VS>DVR1</VS><MESSAGE>NO SERVER PROVIDED</MESSAGE>"},
      {"<REQUEST>EventPolling</REQUEST><VS></VS><COMMAND>Enable</COMMAND>",
       "<RESPONSE>EVENTPOLLING</RESPONSE><VS></VS><MESSAGE>NO SERVER PROVIDED</MESSAGE>"},
  };
  for (const auto& c : cases) {
    control->Request(QString::fromUtf8(c.request));
    EXPECT_EQ(nextResponse(), c.answer) << c.request;
  }
}

// The first two texts hold a line break, one inside a value and one at the very end. The last two
// do not begin with a REQUEST element, even though the fourth contains one further on.
TEST_F(TarsenApiTest, RefusesAndLogsRequestsWithLineBreaksOrThatAreNoRequests) {
  for (const char* text : {"<REQUEST>Connect</REQUEST><PASSWORD>s3cret</PASSWORD><VS>A\nB</VS>",
                           "<REQUEST>Close</REQUEST>\r", "hello", "<VS>DVR1</VS><REQUEST>Close</REQUEST>"}) {
    control->Request(QString::fromUtf8(text));
  }
  // That nothing is answered can only be seen after the event loop has had time to deliver an
  // answer.
  settle();
  EXPECT_TRUE(responses.isEmpty());
  const QStringList log = mainLogLines();
  // One log line for each refused text: breaks are written as {LF} and {CR}, so a text cannot
  // spread over several lines. The entries are indexed below, hence the ASSERT.
  ASSERT_EQ(log.size(), 4);
  EXPECT_TRUE(log[0].contains("request refused, it holds a line break")) << log[0].toStdString();
  EXPECT_TRUE(log[0].contains("<PASSWORD>********</PASSWORD><VS>A{LF}B</VS>")) << log[0].toStdString();
  EXPECT_FALSE(log.join(u'\n').contains("s3cret"));
  EXPECT_TRUE(log[1].contains("{CR}"));
  EXPECT_TRUE(log[2].contains("request refused, not a request text"));
  EXPECT_TRUE(log[3].contains("request refused, not a request text"));
}

// The setters divide by 15, so 150 and 300 become 10 and 20 pixels, and 9600 by 7200 becomes 640
// by 480. The getters give the twips back.
TEST_F(TarsenApiTest, GeometryIsInTwipsFifteenToThePixel) {
  control->setLeft(150);
  control->setTop(300);
  control->setWidth(9600);
  control->setHeight(7200);
  EXPECT_EQ(control->geometry(), QRect(10, 20, 640, 480));
  EXPECT_FLOAT_EQ(control->Left(), 150);
  EXPECT_FLOAT_EQ(control->Top(), 300);
  EXPECT_FLOAT_EQ(control->Width(), 9600);
  EXPECT_FLOAT_EQ(control->Height(), 7200);
}

TEST_F(TarsenApiTest, ClicksAndDropsAreReportedInTwips) {
  control->show();
  QSignalSpy clicks(control.get(), &TarsenApi::ClickIn);
  // Pixel 10, 20 is reported as 10 * 15 = 150 and 20 * 15 = 300.
  QTest::mouseClick(control.get(), Qt::LeftButton, {}, QPoint(10, 20));
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_FLOAT_EQ(clicks[0][0].toFloat(), 150);
  EXPECT_FLOAT_EQ(clicks[0][1].toFloat(), 300);

  QSignalSpy drops(control.get(), &TarsenApi::CameraDropped);
  QMimeData camera;
  camera.setText(QStringLiteral("camera 3"));
  // A drop is delivered only after its drag entered.
  QDragEnterEvent enter(QPoint(4, 6), Qt::CopyAction, &camera, Qt::LeftButton, {});
  QCoreApplication::sendEvent(control.get(), &enter);
  QDropEvent drop(QPointF(4, 6), Qt::CopyAction, &camera, Qt::LeftButton, {});
  QCoreApplication::sendEvent(control.get(), &drop);
  ASSERT_EQ(drops.size(), 1);
  // The position is in the second and third arguments: 4 * 15 = 60 and 6 * 15 = 90.
  EXPECT_FLOAT_EQ(drops[0][1].toFloat(), 60);
  EXPECT_FLOAT_EQ(drops[0][2].toFloat(), 90);
}

TEST_F(TarsenApiTest, PaintsEachViewAsARectangleOnBlack) {
  control->Request(kCreateView);
  // Waiting for the answer makes sure the view exists before the control is painted.
  ASSERT_FALSE(nextResponse().isEmpty());
  const QImage image = control->grab().toImage();
  // The view covers 213 by 160 pixels from the top left corner, so 100, 120 lies inside it and
  // 400, 300 outside. The second point also needs the grabbed image to be larger than that, as
  // pixelColor gives an invalid colour beyond the edge.
  EXPECT_EQ(image.pixelColor(100, 120), QColor(45, 45, 45)) << "an idle view";
  EXPECT_EQ(image.pixelColor(400, 300), QColor(Qt::black)) << "outside every view";
}

}  // namespace
}  // namespace vistrand::test
