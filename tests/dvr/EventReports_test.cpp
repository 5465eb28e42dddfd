/*
 * Feeds event reports to a loaded window whose control is cut off, and checks what comes out:
 * alerts and host events at the recording parent, lines in the main log, and the window's own
 * fields. A start such as Set or Detected raises an alert at once and leaves its time in
 * sEventStartTime. The matching Reset or Restored turns that time into a second alert with the
 * length in seconds. Tests that depend on the time of receipt or on the log's limit per minute
 * install clocks of their own.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRegularExpression>

#include "display/ButtonColors.h"
#include "display/OperatorDisplay.h"
#include "dvr/AlertRecordingParent.h"
#include "dvr/DisplayWindowFixture.h"
#include "foundation/Clock.h"
#include "foundation/LimitedLog.h"

namespace vistrand::test {
namespace {

using Alert = AlertRecordingParent::Alert;

class EventReportsTest : public DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    LoadDetachedWindow();
    // The parent is replaced after loading, so whatever loading may send goes to the plain parent
    // and the list of alerts starts empty.
    window->oParent = alerts;
    // With the control cut off, no answer from a DVR can set these flags, so they are set by hand.
    window->Connected = true;
    window->blnVistrandConnected = true;
  }
  // An EVENT report as the DVR writes it.
  void Report(int channel, const QString& type, const QString& status, const QString& time,
              const QString& vs = QStringLiteral("Vistrand-3")) {
    // The date is fixed, so tests vary just the time of day. A dash joins date and time in the
    // report, while the window keeps them with a blank: 12/11/2009-10:00:00 becomes 12/11/2009
    // 10:00:00.
    Respond(QStringLiteral("<EVENT>EventPolling</EVENT><VS>%1</VS><CHANNEL>%2</CHANNEL><TYPE>%3</TYPE>"
                           "<STATUS>%4</STATUS><TIMESTAMP>12/11/2009-%5</TIMESTAMP>")
                .arg(vs)
                .arg(channel)
                .arg(type, status, time));
  }
  // Counts the entries of the failure trap, which name the method as ProcessResponse-2-3-900(). A
  // complaint about a report is written as ProcessResponse(2-3-900) and is not counted. The whole
  // log is searched, so callers compare the number before and after.
  int FailureEntries() const {
    return static_cast<int>(
        MainLog().count(QStringLiteral("??? Tarsen, frmDisplayTemplate, ProcessResponse-2-3-900()")));
  }
  std::shared_ptr<AlertRecordingParent> alerts = std::make_shared<AlertRecordingParent>();
};

TEST_F(EventReportsTest, AStartGivesAnAlertAndItsEndAStoredAlertWithItsLength) {
  const struct {
    int channel;
    const char* type;
    const char* start;
    const char* end;
    const char* endTime;
    std::int16_t seconds;
    std::int32_t endAlert;
  } cases[] = {
      {3, "Alarm", "Set", "Reset", "10:00:30", 30, 10312},
      {16, "VideoLoss", "Detected", "Restored", "10:00:08", 8, 10324},
  };
  for (const auto& c : cases) {
    alerts->alerts.clear();
    const QString type = QString::fromLatin1(c.type);
    Report(c.channel, type, QString::fromLatin1(c.start), QStringLiteral("10:00:00"));
    Report(c.channel, type, QString::fromLatin1(c.end), QString::fromLatin1(c.endTime));
    // Both alerts carry the time of the start; the second adds the seconds up to the end, 10:00:30
    // less 10:00:00 being 30. The two types share the ID 10334 for a start but have different IDs
    // for an end.
    const std::vector<Alert> expected = {
        {std::int16_t(c.channel), QStringLiteral("12/11/2009 10:00:00"), 0, type, 10334, false},
        {std::int16_t(c.channel), QStringLiteral("12/11/2009 10:00:00"), c.seconds, type, c.endAlert, true},
    };
    EXPECT_EQ(alerts->alerts, expected) << c.type;
  }
  EXPECT_TRUE(MainLog().contains(QStringLiteral(
      "Tarsen, frmDisplayTemplate, ProcessResponse(2-3-900) , Case TagEvent Alarm, Reset, sEventChannel=3, "
      "sEventStartTime(2, 3)=12/11/2009 10:00:00, sEventTimeStamp=12/11/2009 10:00:30;")));
}

TEST_F(EventReportsTest, EachEndIsPairedWithItsOwnChannelsStartAndReportedOnce) {
  Report(3, QStringLiteral("Alarm"), QStringLiteral("Set"), QStringLiteral("10:00:00"));
  Report(4, QStringLiteral("Alarm"), QStringLiteral("Set"), QStringLiteral("10:00:05"));
  Report(5, QStringLiteral("VideoLoss"), QStringLiteral("Detected"), QStringLiteral("10:00:06"));
  Report(3, QStringLiteral("Alarm"), QStringLiteral("Reset"), QStringLiteral("10:00:20"));
  // The first Reset used up the start on channel 3, so this second one has nothing to end and must
  // send nothing.
  Report(3, QStringLiteral("Alarm"), QStringLiteral("Reset"), QStringLiteral("10:00:21"));
  Report(4, QStringLiteral("Alarm"), QStringLiteral("Reset"), QStringLiteral("10:00:45"));
  // Channel 5 has just a video loss open, and an alarm's end must not close it.
  Report(5, QStringLiteral("Alarm"), QStringLiteral("Reset"), QStringLiteral("10:00:46"));
  std::vector<Alert> ends;
  // Starts are left out by their ID, so that just the two paired ends remain. Channel 4 ran from
  // 10:00:05 to 10:00:45, which gives 40.
  for (const Alert& a : alerts->alerts)
    if (a.alertId != 10334) ends.push_back(a);
  const std::vector<Alert> expected = {
      {3, QStringLiteral("12/11/2009 10:00:00"), 20, QStringLiteral("Alarm"), 10312, true},
      {4, QStringLiteral("12/11/2009 10:00:05"), 40, QStringLiteral("Alarm"), 10312, true},
  };
  EXPECT_EQ(ends, expected) << "the video loss start on 5 is no alarm start";
  // The first index is the kind of event, 3 for a video loss and 2 for an alarm, and the second is
  // the channel. The stray alarm end left this entry as it was.
  EXPECT_EQ(window->sEventStartTime[3][5], QStringLiteral("12/11/2009 10:00:06"));
}

TEST_F(EventReportsTest, ReportsThatEndNothingOrAreNoAlarmSendNothing) {
  // The first two reports end something that had no start, and the next two are motion, which
  // raises no alert. The last two differ from a valid start in upper and lower case alone, so
  // types and states are compared exactly.
  Report(2, QStringLiteral("VideoLoss"), QStringLiteral("Restored"), QStringLiteral("10:00:00"));
  Report(2, QStringLiteral("Alarm"), QStringLiteral("Reset"), QStringLiteral("10:00:01"));
  Report(2, QStringLiteral("Motion"), QStringLiteral("Detected"), QStringLiteral("10:00:02"));
  Report(2, QStringLiteral("Motion"), QStringLiteral("Recovered"), QStringLiteral("10:00:03"));
  Report(2, QStringLiteral("alarm"), QStringLiteral("Set"), QStringLiteral("10:00:04"));
  Report(2, QStringLiteral("Alarm"), QStringLiteral("SET"), QStringLiteral("10:00:05"));
  EXPECT_TRUE(alerts->alerts.empty());
  // The fields follow the reports even when nothing is raised: the last report said Alarm, the one
  // before it alarm.
  EXPECT_EQ(window->sEventType, QStringLiteral("Alarm"));
  EXPECT_EQ(window->sEventTypeLast, QStringLiteral("alarm"));
}

TEST_F(EventReportsTest, AReportWithoutStatusDoesNotRepeatTheLastAlert) {
  Report(7, QStringLiteral("Alarm"), QStringLiteral("Set"), QStringLiteral("10:00:00"));
  // This report has neither CHANNEL, TYPE nor STATUS. The window keeps values from earlier
  // reports, so it must not take the old Alarm and Set for new ones and raise the alert again.
  Respond(QStringLiteral(
      "<EVENT>EventPolling</EVENT><VIEW>Vistrand-3-VIEW-16</VIEW><MESSAGE>SUCCEEDED</MESSAGE>"));
  EXPECT_EQ(alerts->alerts.size(), 1u);
}

TEST_F(EventReportsTest, TheLastValuesFollowEachReportedElement) {
  Report(3, QStringLiteral("Alarm"), QStringLiteral("Set"), QStringLiteral("10:00:00"),
         QStringLiteral("DVR-A"));
  Respond(QStringLiteral(
      "<EVENT>EventPolling</EVENT><CHANNEL>9</CHANNEL><TYPE>Motion</TYPE><STATUS>Detected</STATUS>"
      "<TIMESTAMP>12/11/2009-10:00:01</TIMESTAMP>"));
  // The second report has no VS, so the value of the first one stays. Its channel and type are
  // new, so the earlier 3 and Alarm move to the fields for the last values.
  EXPECT_EQ(window->sEventVS, QStringLiteral("DVR-A"));
  EXPECT_EQ(window->sEventChannel, QStringLiteral("9"));
  EXPECT_EQ(window->sEventChannelLast, QStringLiteral("3"));
  EXPECT_EQ(window->sEventTypeLast, QStringLiteral("Alarm"));
  EXPECT_EQ(window->sEventTimeStamp, QStringLiteral("12/11/2009 10:00:01"));
}

TEST_F(EventReportsTest, BadReportsAreLoggedAndChangeNoStoredStart) {
  // The start lies early on purpose: from 01:00:00 to the Reset at 10:20:00 below are 33600
  // seconds, more than the 32767 that a signed 16-bit number holds.
  Report(6, QStringLiteral("Alarm"), QStringLiteral("Set"), QStringLiteral("01:00:00"));
  ASSERT_EQ(alerts->alerts.size(), 1u);
  const struct {
    const char* text;
    const char* why;  // what the line says
    bool failure;     // a failure line of the trap, or the report's own line
  } cases[] = {
      {"<EVENT>EventPolling</EVENT><CHANNEL>x</CHANNEL><TYPE>Alarm</TYPE><STATUS>Set</STATUS>"
       "<TIMESTAMP>12/11/2009-10:00:00</TIMESTAMP>",
       "CHANNEL \"x\" is not one of the DVR's channels, nothing is raised", false},
      {"<EVENT>EventPolling</EVENT><CHANNEL>33</CHANNEL><TYPE>Alarm</TYPE><STATUS>Set</STATUS>"
       "<TIMESTAMP>12/11/2009-10:00:00</TIMESTAMP>",
       "CHANNEL \"33\" is not one of the DVR's channels, nothing is raised", false},
      {"<EVENT>EventPolling</EVENT><CHANNEL>-1</CHANNEL><TYPE>VideoLoss</TYPE><STATUS>Detected</STATUS>"
       "<TIMESTAMP>12/11/2009-10:00:00</TIMESTAMP>",
       "CHANNEL \"-1\" is not one of the DVR's channels, nothing is raised", false},
      // Nine hours and more do not fit the alert's 16-bit duration.
      {"<EVENT>EventPolling</EVENT><CHANNEL>6</CHANNEL><TYPE>Alarm</TYPE><STATUS>Reset</STATUS>"
       "<TIMESTAMP>12/11/2009-10:20:00</TIMESTAMP>",
       "Overflow", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const int before = FailureEntries();
    Respond(QString::fromLatin1(c.text));
    // The overflow alone reaches the failure trap; a bad channel is turned down earlier, with a
    // line of the report's own.
    EXPECT_EQ(FailureEntries(), before + (c.failure ? 1 : 0));
    EXPECT_TRUE(MainLogHas(QString::fromLatin1(c.why)));
  }
  EXPECT_EQ(alerts->alerts.size(), 1u);
  EXPECT_EQ(window->sEventStartTime[2][6], QStringLiteral("12/11/2009 01:00:00"));
  // The Reset that overflowed left the start in place, so this one can still be paired with it and
  // gives 9 seconds.
  Report(6, QStringLiteral("Alarm"), QStringLiteral("Reset"), QStringLiteral("01:00:09"));
  EXPECT_EQ(alerts->alerts.back(),
            (Alert{6, QStringLiteral("12/11/2009 01:00:00"), 9, QStringLiteral("Alarm"), 10312, true}))
      << "the window goes on after bad reports";
}

TEST_F(EventReportsTest, AReportWithoutAUsableTimeKeepsItsAlarmAtTheTimeOfReceipt) {
  // The local time stands still at 09:30:00, and the monotonic clock alone measures how long a
  // text has waited.
  SetLocalClock([] { return QDateTime(QDate(2026, 12, 30), QTime(9, 30, 0)); });
  qint64 monotonic = 1000;
  SetMonotonicClock([&monotonic] { return monotonic; });
  const struct {
    const char* timeStamp;  // the element as it comes, or nullptr for none
    const char* why;
  } cases[] = {
      {"<TIMESTAMP>yesterday</TIMESTAMP>", R"(TIMESTAMP "yesterday" is not a date)"},
      {"<TIMESTAMP></TIMESTAMP>", "the report has no TIMESTAMP"},
      {"", "the report has no TIMESTAMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case sends Set on channel 6 again with no Reset between, and each must raise its own
    // alert: a start that is still open does not hold back the next.
    alerts->alerts.clear();
    // Received 400 ms before it is handled, behind other texts.
    window->TarsenAPI1_Response(
        QStringLiteral(
            "<EVENT>EventPolling</EVENT><CHANNEL>6</CHANNEL><TYPE>Alarm</TYPE><STATUS>Set</STATUS>") +
        QString::fromLatin1(c.timeStamp));
    // After 400 ms of waiting, receipt lies at 09:29:59.6, which is written as 09:29:59 with the
    // fraction cut off.
    monotonic += 400;
    Tick();
    const std::vector<Alert> expected = {
        {6, QStringLiteral("12/30/2026 09:29:59"), 0, QStringLiteral("Alarm"), 10334, false}};
    EXPECT_EQ(alerts->alerts, expected);
    EXPECT_TRUE(MainLog().contains(QStringLiteral("ProcessResponse(2-3-900) ??? ERROR, Case TagEvent Alarm, "
                                                  "Set, ") +
                                   QString::fromLatin1(c.why) +
                                   QStringLiteral(", the time of receipt is used: 12/30/2026 09:29:59;")));
  }
  // The end is measured from that start.
  window->TarsenAPI1_Response(QStringLiteral(
      "<EVENT>EventPolling</EVENT><CHANNEL>7</CHANNEL><TYPE>VideoLoss</TYPE><STATUS>Detected</STATUS>"
      "<TIMESTAMP>12/30/2026-09:29:00</TIMESTAMP>"));
  Tick();
  window->TarsenAPI1_Response(QStringLiteral(
      "<EVENT>EventPolling</EVENT><CHANNEL>7</CHANNEL><TYPE>VideoLoss</TYPE><STATUS>Restored</STATUS>"
      "<TIMESTAMP>later</TIMESTAMP>"));
  // The clock did not move between receipt and this tick, so the unusable end time is replaced by
  // 09:30:00, exactly 60 seconds after the start.
  Tick();
  EXPECT_EQ(alerts->alerts.back(),
            (Alert{7, QStringLiteral("12/30/2026 09:29:00"), 60, QStringLiteral("VideoLoss"), 10324, true}));
}

TEST_F(EventReportsTest, AReportThatDoesNotSayWhatHappenedWhereRaisesNothingAndSaysWhy) {
  // This start stays open while the bad reports come in. Several of them say Reset, and none may
  // use it up: the good Reset at the end still finds 10:00:00 and gives 7 seconds.
  Report(1, QStringLiteral("Alarm"), QStringLiteral("Set"), QStringLiteral("10:00:00"));
  alerts->alerts.clear();
  const QString time = QStringLiteral("<TIMESTAMP>12/11/2009-10:00:05</TIMESTAMP>");
  // An empty element counts as a missing one, and several missing ones are named in the order
  // CHANNEL, TYPE, STATUS. A status has to belong to its type, so Detected is refused for an alarm
  // although other types use it.
  const struct {
    const char* elements;
    const char* why;
  } cases[] = {
      {"<TYPE>Alarm</TYPE><STATUS>Reset</STATUS>", "the report has no CHANNEL"},
      {"<CHANNEL></CHANNEL><TYPE>Alarm</TYPE><STATUS>Reset</STATUS>", "the report has no CHANNEL"},
      {"<CHANNEL>1</CHANNEL><TYPE>Alarm</TYPE>", "the report has no STATUS"},
      {"<CHANNEL>1</CHANNEL><STATUS>Reset</STATUS>", "the report has no TYPE"},
      {"<TYPE>Alarm</TYPE>", "the report has no CHANNEL, STATUS"},
      {"<VS>Vistrand-3</VS>", "the report has no CHANNEL, TYPE, STATUS"},
      {"<CHANNEL>1</CHANNEL><TYPE>Tamper</TYPE><STATUS>Set</STATUS>", R"(TYPE "Tamper" is not known)"},
      {"<CHANNEL>1</CHANNEL><TYPE>alarm</TYPE><STATUS>Reset</STATUS>", R"(TYPE "alarm" is not known)"},
      {"<CHANNEL>1</CHANNEL><TYPE>Alarm</TYPE><STATUS>Detected</STATUS>",
       R"(STATUS "Detected" is not one of TYPE Alarm)"},
      {"<CHANNEL>1</CHANNEL><TYPE>Motion</TYPE><STATUS>Set</STATUS>",
       R"(STATUS "Set" is not one of TYPE Motion)"},
  };
  // A minute between the reports: each is the first of its minute (a flood gets a few lines a minute).
  qint64 monotonic = 1000;
  SetMonotonicClock([&monotonic] { return monotonic; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    // The clock moves before the report is handed over, so that the limit sees each report in a
    // new minute.
    monotonic += 60000;
    const QString report =
        QStringLiteral("<EVENT>EventPolling</EVENT>") + QString::fromLatin1(c.elements) + time;
    Respond(report);
    EXPECT_TRUE(alerts->alerts.empty());
    EXPECT_TRUE(MainLog().contains(QStringLiteral("ProcessResponse(2-3-900) ??? ERROR, Case TagEvent, ") +
                                   QString::fromLatin1(c.why) +
                                   QStringLiteral(", nothing is raised, sResponseOrg=") + report + u';'));
  }
  // A message is no report of an input and needs none of them.
  const qsizetype faults = MainLog().count(QStringLiteral("???"));
  // The number of fault marks is compared before and after, because the reports above have already
  // left theirs in the log.
  Respond(QStringLiteral("<EVENT>EventPolling</EVENT><MESSAGE>SUCCEEDED</MESSAGE>"));
  EXPECT_EQ(MainLog().count(QStringLiteral("???")), faults);
  // The channel's start is still there for a report that says it.
  Report(1, QStringLiteral("Alarm"), QStringLiteral("Reset"), QStringLiteral("10:00:07"));
  ASSERT_EQ(alerts->alerts.size(), 1u);
  EXPECT_EQ(alerts->alerts[0].duration, 7);
}

TEST_F(EventReportsTest, MessagesOfTheEventReport) {
  // The name equals the VIEW in the report below, which ties the message to this pane. Its camera
  // index 0 comes out as CHANNEL 1 in the request that follows.
  window->TarsenViewPaneCurrent[16].ViewName = QStringLiteral("Vistrand-3-VIEW-16");
  window->TarsenViewPaneCurrent[16].IndexCamera = 0;
  Respond(
      QStringLiteral("<EVENT>EventPolling</EVENT><VIEW>Vistrand-3-VIEW-16</VIEW>"
                     "<MESSAGE>PAST END OF STREAM</MESSAGE>"));
  // At the end of the stream the window itself asks the DVR to end the search, and the buttons
  // change to stopped: Stop turns green and Play goes back to the plain button colour.
  EXPECT_EQ(
      alerts->Requests().last(),
      QStringLiteral("<REQUEST>SearchTerminate</REQUEST><VS>Vistrand-3</VS><VIEW>Vistrand-3-VIEW-16</VIEW>"
                     "<CHANNEL>1</CHANNEL>"));
  EXPECT_EQ(ButtonColors::BackColor(*window->Operator->form.cmdStop), ButtonColors::Green());
  EXPECT_EQ(ButtonColors::BackColor(*window->Operator->form.cmdPlay), ButtonColors::ButtonFace());

  Respond(QStringLiteral("<EVENT>EventPolling</EVENT><MESSAGE>PAST BEGINNING OF STREAM</MESSAGE>"));
  EXPECT_TRUE(
      MainLog().contains(QStringLiteral(") ??? ERROR ###, Case TagEvent, TagPastBeginningOfStream;")));
  // Two unknown things in one report, a message and an element, must each leave their own line. A
  // line break inside an entry shows in the log as ^M^J, so the expected texts contain it in that
  // form.
  Respond(QStringLiteral("<EVENT>EventPolling</EVENT><MESSAGE>WHO KNOWS</MESSAGE><COLOUR>red</COLOUR>"));
  EXPECT_TRUE(MainLog().contains(QStringLiteral("-P53^M^J??? ERROR In Case Else TagEvent, TagMessage")));
  EXPECT_TRUE(
      MainLog().contains(QStringLiteral("-P54^M^J??? ERROR In Case Else TagEvent, TAG-sResult=COLOUR")));

  // This message takes the connection down: Connected becomes false, and the parent gets one host
  // event that carries the DVR's text.
  Respond(QStringLiteral("<EVENT>EventPolling</EVENT><MESSAGE>UNABLE TO FIND SERVER</MESSAGE>"));
  EXPECT_FALSE(window->Connected);
  ASSERT_EQ(alerts->hostEvents.size(), 1u);
  EXPECT_EQ(alerts->hostEvents[0].eventId, 10316);
  EXPECT_EQ(alerts->hostEvents[0].message, QStringLiteral("UNABLE TO FIND SERVER"));
}

// A DVR that floods bad reports with huge fields: a few lines a minute, each
// quoting at most 512 characters of the text with its length, then one summary.
TEST_F(EventReportsTest, AFloodOfBadReportsWithHugeFieldsCostsTheLogAFewShortLines) {
  // The clock stands still during the whole flood, so all its texts fall into the same minute.
  qint64 monotonic = 1000;
  SetMonotonicClock([&monotonic] { return monotonic; });
  const QString huge(60000, u'x');
  constexpr int kReports = 300;
  // Lines written while the window was set up are left out of the counts below.
  const qsizetype linesBefore = mainLogLines().size();
  // Each round brings two texts, an event report without a usable status and a CreateView answer,
  // each with huge fields: 600 texts in all.
  for (int i = 0; i < kReports; ++i) {
    window->TarsenAPI1_Response(
        QStringLiteral("<EVENT>EventPolling</EVENT><CHANNEL>1</CHANNEL><TYPE>Alarm</TYPE>"
                       "<STATUS>") +
        huge + QStringLiteral("</STATUS>"));
    window->TarsenAPI1_Response(QStringLiteral("<RESPONSE>CreateView</RESPONSE><VIEW>") + huge +
                                QStringLiteral("</VIEW><MESSAGE>") + huge + QStringLiteral("</MESSAGE>"));
  }
  // The texts were handed over without a tick, so they have piled up and are worked off here in
  // one go.
  window->DrainResponses();
  EXPECT_TRUE(alerts->alerts.empty());
  const QStringList lines = mainLogLines().mid(linesBefore);
  // The level-8 traces (on in these tests) have a line per text; no line of any level quotes a whole field.
  for (const QString& line : lines) EXPECT_LT(line.size(), 1400) << line.left(200).toStdString();
  // Keeps the lines that have AM or PM before a tab. The traces must not match, as one line per
  // text would go far beyond the 20 allowed.
  const QStringList entries = lines.filter(QRegularExpression(QStringLiteral("[AP]M\t")));
  EXPECT_LE(entries.size(), 20) << entries.join(u'\n').left(3000).toStdString();
  const QStringList unusable = entries.filter(QStringLiteral("nothing is raised"));
  ASSERT_EQ(unusable.size(), LimitedLog::kFirstLines);
  // A shortened quotation ends with the full length of the text, so the size of the report can
  // still be read from the log.
  EXPECT_TRUE(unusable[0].endsWith(QStringLiteral("characters);")));
  monotonic += 60000;
  // A minute later the lines held back are summed up in one: 300 less those already written. The
  // flood must have ended its minute first, so the clock is moved before this call.
  window->WriteHeldBackDvrLines(monotonic);
  EXPECT_TRUE(MainLogHas(QString::number(kReports - LimitedLog::kFirstLines) +
                         QStringLiteral(" more in the last minute: reports that raise nothing;")));
}

}  // namespace
}  // namespace vistrand::test
