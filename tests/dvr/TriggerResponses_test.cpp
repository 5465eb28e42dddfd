/*
 * Feeds DVR answers to a loaded display window and checks what it writes to its main log and which
 * state it changes. Each text goes in through Respond, and Count then looks for the expected
 * wording in the whole log. The tests cover the answers to TriggerStart, TriggerStop and
 * SearchTerminate, both with expected and unexpected elements, and the RecordingEnded report.
 */
#include <gtest/gtest.h>

#include "dvr/DisplayWindowFixture.h"

namespace vistrand::test {
namespace {

class TriggerResponsesTest : public DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    LoadDetachedWindow();
  }
  int Count(const QString& text) const { return static_cast<int>(MainLog().count(text)); }
};

TEST_F(TriggerResponsesTest, AnswersAreCheckedAndUnexpectedPartsLoggedWithTheirCode) {
  const struct {
    const char* text;
    const char* logged;  // what the answer adds to the main log
  } cases[] = {
      {"<RESPONSE>TriggerStart</RESPONSE><VS>Vistrand-3</VS><CHANNEL>5</CHANNEL><FRAMERATE>30</FRAMERATE>"
       "<MESSAGE>FAILED</MESSAGE>",
       "ProcessResponse(2-3-900) ??? Error ###, Case TagTriggerStart, TagFailed;"},
      {"<RESPONSE>TriggerStart</RESPONSE><MESSAGE>REQUESTD FRAMERATE EXCEEDS MAXIMUM ALLOWED</MESSAGE>",
       "ProcessResponse(2-3-900) ??? Error ###, Case TagTriggerStart, "
       "TagRequestedFramerateExceedsMaximumAllowed;"},
      {"<RESPONSE>TriggerStart</RESPONSE><MESSAGE>MAYBE</MESSAGE>",
       "-P34^M^J??? ERROR In Case Else TagTriggerStart, TagMessage, TAG-sResult=MESSAGE, "
       "VALUE-sResult=MAYBE"},
      {"<RESPONSE>TriggerStart</RESPONSE><VIEW>x</VIEW><MESSAGE>SUCCEEDED</MESSAGE>",
       "-P35^M^J??? ERROR In Case Else TagTriggerStart, TAG-sResult=VIEW"},
      {"<RESPONSE>TriggerStop</RESPONSE><MESSAGE>FAILED</MESSAGE>",
       "-P39^M^J??? ERROR In Case Else TagTriggerStop, TagMessage, TAG-sResult=MESSAGE, "
       "VALUE-sResult=FAILED"},
      {"<RESPONSE>TriggerStop</RESPONSE><VS>Vistrand-3</VS><CHANNEL>5</CHANNEL><MESSAGE>SUCCEEDED</MESSAGE>",
       "-P40^M^J??? ERROR In Case Else TagTriggerStop, TAG-sResult=CHANNEL, VALUE-sResult=5"},
      {"<RESPONSE>SearchTerminate</RESPONSE><MESSAGE>NOPE</MESSAGE>",
       "-P61^M^J??? ERROR In Case Else TagSearchTerminate, TagMessage"},
      {"<RESPONSE>SearchTerminate</RESPONSE><HANDLE>x</HANDLE>",
       "-P62^M^J??? ERROR In Case Else TagSearchTerminate, TAG-sResult=HANDLE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString logged = QString::fromLatin1(c.logged);
    // All cases share one window and one log, so only the growth by exactly one shows that this
    // answer wrote the line, and wrote it once.
    const int before = Count(logged);
    Respond(QString::fromLatin1(c.text));
    EXPECT_EQ(Count(logged), before + 1);
  }
  // Six of the eight cases expect a Case Else line. A higher total would mean that an answer also
  // complained about one of its valid elements, such as the VS beside the unexpected CHANNEL.
  EXPECT_EQ(Count(QStringLiteral("??? ERROR In Case Else")), 6)
      << "each answer logs only what is wrong in it";
}

TEST_F(TriggerResponsesTest, ExpectedAnswersAreOnlyTraced) {
  Respond(
      QStringLiteral("<RESPONSE>TriggerStart</RESPONSE><VS>Vistrand-3</VS><CHANNEL>5</CHANNEL>"
                     "<FRAMERATE>30</FRAMERATE><MESSAGE>SUCCEEDED</MESSAGE>"));
  Respond(QStringLiteral("<RESPONSE>TriggerStop</RESPONSE><VS>Vistrand-3</VS><MESSAGE>SUCCEEDED</MESSAGE>"));
  Respond(QStringLiteral(
      "<RESPONSE>SearchTerminate</RESPONSE><VS>Vistrand-3</VS><VIEW>v</VIEW><CHANNEL>1</CHANNEL>"
      "<MESSAGE>VIEW DOES NOT EXIST</MESSAGE>"));
  // The mark ends before the word that follows, so it catches both the "Error ###" and the "ERROR
  // In Case Else" lines.
  EXPECT_EQ(Count(QStringLiteral("??? ")), 0);
  // The traced indices are (row, element), with names in row 0 and values in row 1. MESSAGE is the
  // fifth element of the TriggerStart answer, hence index 4.
  EXPECT_EQ(Count(QStringLiteral("ProcessResponse(2-3-900) , Case TagTriggerStart, TAG-sResult(0, "
                                 "4)=MESSAGE, VALUE-sResult(1, 4)=SUCCEEDED;")),
            1);
  EXPECT_EQ(Count(QStringLiteral("ProcessResponse(2-3-900) , Case TagTriggerStart, TagResponse;")), 1);
  EXPECT_EQ(Count(QStringLiteral("ProcessResponse(2-3-900) , Case TagTriggerStop, TagSucceeded;")), 1);
  // UBound is the highest index, not the count: the five elements RESPONSE to MESSAGE give 4.
  EXPECT_EQ(
      Count(QStringLiteral("ProcessResponse(2-3-900) , Case TagSearchTerminate, UBound(sResult, 2)=4;")), 1);
  EXPECT_EQ(Count(QStringLiteral(
                "ProcessResponse(2-3-900) Case TagSearchTerminate, sResult(0, 2)=VIEW, sResult(1, 2)=v;")),
            1);
  EXPECT_EQ(Count(QStringLiteral("ProcessResponse(2-3-900) , Case TagSearchTerminate, TagViewDoesNotExist;")),
            1);
}

TEST_F(TriggerResponsesTest, EveryElementOfARecordingEndedReportIsLogged) {
  Respond(QStringLiteral("<RESPONSE>RecordingEnded</RESPONSE><CHANNEL>5</CHANNEL><MESSAGE>DONE</MESSAGE>"));
  // Upper-case "TAG" leaves out the "TagMessage" line, so this counts RESPONSE and CHANNEL, and
  // the next check counts MESSAGE: three elements, three lines.
  EXPECT_EQ(Count(QStringLiteral("??? ERROR In Case Else TagTriggerRecordingEnded, TAG")), 2);
  EXPECT_EQ(Count(QStringLiteral("??? ERROR In Case Else TagTriggerRecordingEnded, TagMessage")), 1);
}

TEST_F(TriggerResponsesTest, ATriggerStopAnswerFreesTheDvrWhateverItsMessage) {
  // Cleared first, so that only the handling of the answer can set it again. FAILED is a message
  // the window logs as unexpected, yet the flag must still come back, or it would stay false after
  // a refused stop.
  window->GenerateAlarms.blnGenerateAlarmReady = false;
  Respond(QStringLiteral("<RESPONSE>TriggerStop</RESPONSE><MESSAGE>FAILED</MESSAGE>"));
  EXPECT_TRUE(window->GenerateAlarms.blnGenerateAlarmReady);
}

}  // namespace
}  // namespace vistrand::test
