#include <gtest/gtest.h>

#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/AlertRecordingParent.h"
#include "dvr/DisplayWindowFixture.h"
#include "dvr/ResponseRing.h"
#include "foundation/Clock.h"

namespace vistrand {
namespace {

QString Moved(int n) {
  return QStringLiteral("<RESPONSE>MoveView</RESPONSE><VIEW>V") + QString::number(n) +
         QStringLiteral("</VIEW><MESSAGE>SIZE/POSITION CHANGED</MESSAGE>");
}

TEST(ResponseRing, WritesRoundTheRingWhileTextsAreTaken) {
  ResponseRing ring;
  for (int n = 1; n <= 200; ++n) {
    ASSERT_EQ(ring.Put(Moved(n)), ResponseRing::Intake::Stored);
    ring.Drop();
  }
  ASSERT_EQ(ring.Put(Moved(201)), ResponseRing::Intake::Stored);
  EXPECT_EQ(ring.Slot(200), Moved(201));
  ASSERT_EQ(ring.Put(Moved(202)), ResponseRing::Intake::Stored);
  EXPECT_EQ(ring.Slot(0), Moved(202));
  EXPECT_EQ(ring.Slots(), 201);
  EXPECT_EQ(ring.Next(), Moved(201));
}

TEST(ResponseRing, GrowsInsteadOfOverwritingAndKeepsArrivalOrder) {
  ResponseRing ring;
  for (int n = 0; n < 150; ++n) {  // start the reader away from slot 0
    ring.Put(Moved(-1));
    ring.Drop();
  }
  for (int n = 0; n < 201; ++n) ASSERT_EQ(ring.Put(Moved(n)), ResponseRing::Intake::Stored);
  ASSERT_EQ(ring.Put(Moved(201)), ResponseRing::Intake::StoredAfterGrowth);
  EXPECT_EQ(ring.Slots(), 402);
  EXPECT_EQ(ring.Backlog(), 202);
  // The waiting texts from slot 0 on, the writer behind the last of them.
  EXPECT_EQ(ring.iResponseOut(), 0);
  EXPECT_EQ(ring.iResponseIn(), 202);
  EXPECT_EQ(ring.Slot(0), Moved(0));
  EXPECT_EQ(ring.Slot(201), Moved(201));
  EXPECT_TRUE(ring.Slot(202).isEmpty());
  for (int n = 0; n < 202; ++n) {
    ASSERT_EQ(ring.Next(), Moved(n));
    ring.Drop();
  }
  EXPECT_TRUE(ring.Next().isEmpty());
  EXPECT_EQ(ring.Backlog(), 0);
}

TEST(ResponseRing, StopsGrowingAtTheLimitOfItsIndexes) {
  ResponseRing ring;
  int stored = 0;
  while (ring.Put(QStringLiteral("x")) != ResponseRing::Intake::Refused) ++stored;
  EXPECT_EQ(stored, ResponseRing::kMaximumSlots);
  EXPECT_EQ(ring.Slots(), ResponseRing::kMaximumSlots);
}

class ResponseIntakeTest : public test::DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    FillWindow(QStringLiteral("127.0.0.1"), QStringLiteral("9"));
    DetachControl();
    window->DvrIpLast = window->DVRIP;  // no Connect: only the texts handed in
    window->Load();
    for (int i = 0; i < 16; ++i)
      window->TarsenViewPaneCurrent[i].ViewName = QStringLiteral("V") + QString::number(i);
  }
  // The MoveView answers dispatched so far, by the view they named, in order.
  QStringList Dispatched() const {
    QStringList views;
    for (const QString& line : mainLogLines()) {
      const qsizetype at =
          line.indexOf(QStringLiteral("Case TagMoveView, TagSizePositionChanged, sLocalViewName="));
      if (at >= 0) views << line.mid(at + 57).section(u',', 0, 0);
    }
    return views;
  }
};

// A loaded window that is never shown keeps neither a form nor queue slots:
// the form comes with the first show, the slots with the first request.
TEST_F(ResponseIntakeTest, AHiddenWindowHoldsNoFormAndNoQueueSlotsUntilTheyAreUsed) {
  window->TarsenAPI1_Response(Moved(1));
  window->TimerParseXml_Timer();
  EXPECT_FALSE(window->FormBuilt());
  EXPECT_EQ(window->txtStatus, nullptr);
  EXPECT_FALSE(window->GenerateAlarms.UDTGenerateAlarm.Taken());
  EXPECT_FALSE(window->AlarmLists.UDTAlarmList.Taken());
  EXPECT_FALSE(window->RetrieveVideo.UDTRetrieveVideo.Taken());
  window->TimerAlarmListQueue_Timer();
  window->TimerRetrieveVideoQueue_Timer();
  window->ResetParameters();
  EXPECT_FALSE(window->RetrieveVideo.UDTRetrieveVideo.Taken());

  window->show();
  EXPECT_TRUE(window->FormBuilt());
  EXPECT_NE(window->txtStatus, nullptr);
  ASSERT_TRUE(window->QueueRetrieveVideoCommand(1, 1, 2, QStringLiteral("01/02/2027 10:00:00"),
                                                QStringLiteral("01/02/2027 10:01:00"),
                                                QStringLiteral("a.avi")));
  EXPECT_TRUE(window->RetrieveVideo.UDTRetrieveVideo.Taken());
  EXPECT_EQ(window->RetrieveVideo.WaitingCount(), 1);
}

TEST_F(ResponseIntakeTest, EveryWaitingTextAtOneTickInArrivalOrderNeverInsideTheEvent) {
  SetMonotonicClock([] { return qint64{0}; });  // a slow machine must not spend the budget
  for (int n = 1; n <= 5; ++n) window->TarsenAPI1_Response(Moved(n));
  EXPECT_TRUE(Dispatched().isEmpty());
  EXPECT_FALSE(Tick());
  EXPECT_EQ(Dispatched(), QStringList({"V1", "V2", "V3", "V4", "V5"}));
  EXPECT_EQ(window->sResponseData, Moved(5));
  EXPECT_EQ(parent->Relayed().size(), 5);
  EXPECT_EQ(window->ResponseQueue.Backlog(), 0);
}

TEST_F(ResponseIntakeTest, ATickStopsAtItsBudgetAndTheNextGoesOnInOrder) {
  qint64 now = 1000;
  SetMonotonicClock([&now] { return now += 5; });  // every reading of the clock: 5 ms later
  for (int n = 0; n < 10; ++n) window->TarsenAPI1_Response(Moved(n));
  // The budget is read once at the start and after each text: 4 texts fill 20 ms.
  EXPECT_TRUE(Tick());
  EXPECT_EQ(Dispatched().size(), 4);
  EXPECT_TRUE(Tick());
  EXPECT_EQ(Dispatched().size(), 8);
  EXPECT_FALSE(Tick());
  EXPECT_EQ(Dispatched(), QStringList({"V0", "V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9"}));
}

// A server object in whose alert handling events run, as they do in the real one.
class EventsRunningParent : public test::AlertRecordingParent {
 public:
  bool GenerateAlert(std::int16_t Camera, const QString& sStartTime, std::int16_t Duration,
                     const QString& sAlarmType, std::int32_t lAlertID, bool blnSaveInDB) override {
    AlertRecordingParent::GenerateAlert(Camera, sStartTime, Duration, sAlarmType, lAlertID, blnSaveInDB);
    if (duringAlert) duringAlert();
    return true;
  }
  std::function<void()> duringAlert;
};

TEST_F(ResponseIntakeTest, ATextArrivingWhileTheTickHandlesOthersWaitsForTheNextTick) {
  SetMonotonicClock([] { return qint64{0}; });  // a slow machine must not spend the budget
  const auto running = std::make_shared<EventsRunningParent>();
  window->oParent = running;
  running->duringAlert = [&] {
    window->TarsenAPI1_Response(Moved(2));
    Tick();  // a tick inside a tick handles nothing
    EXPECT_TRUE(Dispatched().isEmpty());
  };
  window->TarsenAPI1_Response(
      QStringLiteral("<EVENT>EventPolling</EVENT><CHANNEL>1</CHANNEL><TYPE>Alarm</TYPE><STATUS>Set</STATUS>"
                     "<TIMESTAMP>12/11/2009-10:20:30</TIMESTAMP>"));
  window->TarsenAPI1_Response(Moved(3));
  EXPECT_TRUE(Tick());
  EXPECT_EQ(running->alerts.size(), 1u);
  EXPECT_EQ(Dispatched(), QStringList({"V3"}));
  running->duringAlert = nullptr;
  EXPECT_FALSE(Tick());
  EXPECT_EQ(Dispatched(), QStringList({"V3", "V2"}));
}

TEST_F(ResponseIntakeTest, DrainingHandlesEveryWaitingTextWhateverTheBudget) {
  qint64 now = 1000;
  SetMonotonicClock([&now] { return now += 50; });  // a budget spent after each text
  for (int n = 0; n < 6; ++n) window->TarsenAPI1_Response(Moved(n));
  EXPECT_EQ(window->DrainResponses(), 6);
  EXPECT_EQ(Dispatched(), QStringList({"V0", "V1", "V2", "V3", "V4", "V5"}));
  EXPECT_EQ(window->DrainResponses(), 0);
}

TEST_F(ResponseIntakeTest, TimeStampsAndEmptyTextsNeverEnterTheRing) {
  window->TarsenAPI1_Response(
      QStringLiteral("<RESPONSE>TimeStamp</RESPONSE><TIMESTAMP>12/11/2009-10:20:30</TIMESTAMP>"));
  window->TarsenAPI1_Response(QStringLiteral("x<RESPONSE>TimeStamp</RESPONSE>"));
  window->TarsenAPI1_Response(QString());
  EXPECT_TRUE(window->ResponseQueue.Next().isEmpty());
  EXPECT_EQ(window->ResponseQueue.iResponseIn(), 0);
  EXPECT_TRUE(parent->Relayed().isEmpty());
  // Only the exact upper-case form is a keep-alive.
  window->TarsenAPI1_Response(QStringLiteral("<RESPONSE>TIMESTAMP</RESPONSE>"));
  EXPECT_EQ(window->ResponseQueue.iResponseIn(), 1);
}

TEST_F(ResponseIntakeTest, ATextTheParserRefusesIsDroppedSilentlyAndTheNextOneStillHandled) {
  window->TarsenAPI1_Response(QStringLiteral("<RESPONSE>MoveView</RESPONSE>garbage"));
  window->TarsenAPI1_Response(QStringLiteral("<></><MESSAGE>x</MESSAGE>"));
  window->TarsenAPI1_Response(Moved(7));
  const QString before = MainLog();
  EXPECT_FALSE(Tick());
  EXPECT_EQ(MainLog().count(QStringLiteral("???")), before.count(QStringLiteral("???")));
  EXPECT_EQ(Dispatched(), QStringList({"V7"}));
}

TEST_F(ResponseIntakeTest, ABurstBeyondTheRingIsKeptWholeAndReportedOnce) {
  for (int n = 0; n < 250; ++n) window->TarsenAPI1_Response(Moved(n % 16));
  const QStringList growth =
      mainLogLines().filter(QStringLiteral("??? ATTENTION The response ring was full"));
  ASSERT_EQ(growth.size(), 1);
  EXPECT_TRUE(
      growth[0].contains(QStringLiteral("Tarsen, frmDisplayTemplate, QueueUDTResponseData(2-3-900) ??? "
                                        "ATTENTION The response ring was full, it grows, "
                                        "iResponseBacklog=201, ResponseQueue slots=402;")));
  for (int n = 0; n < 260; ++n) Tick();
  const QStringList views = Dispatched();
  ASSERT_EQ(views.size(), 250);
  for (int n = 0; n < 250; ++n) EXPECT_EQ(views[n], QStringLiteral("V") + QString::number(n % 16));
}

// A DVR that sends faster than its texts are handled is read no further while
// its ring holds too many texts, or too many characters (huge fields): what the
// window holds of one DVR stays bounded, and it reads again once the ring has drained.
TEST_F(ResponseIntakeTest, TheLinkPausesWhileTheRingHoldsTooManyTextsOrTooManyCharacters) {
  struct Case {
    const char* name;
    qsizetype characters;  // of each text, which the parser refuses (it is dropped silently)
    int texts;             // the text at which the link pauses
  };
  constexpr qsizetype kHuge = 60 * 1024;
  const Case cases[] = {
      {"many small texts", 20, frmDisplayTemplate::kIntakePauseBacklog},
      {"a few with huge fields", kHuge,
       int((frmDisplayTemplate::kIntakePauseCharacters + kHuge - 1) / kHuge)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text(c.characters, u'x');
    for (int n = 1; n < c.texts; ++n) window->TarsenAPI1_Response(text);
    EXPECT_FALSE(window->TarsenAPI1->IntakePaused());
    window->TarsenAPI1_Response(text);
    EXPECT_TRUE(window->TarsenAPI1->IntakePaused()) << window->ResponseQueue.Backlog();
    for (int tick = 0; tick < 1000 && window->ResponseQueue.Backlog() > 0; ++tick) Tick();
    EXPECT_EQ(window->ResponseQueue.Backlog(), 0);
    EXPECT_FALSE(window->TarsenAPI1->IntakePaused());
  }
}

}  // namespace
}  // namespace vistrand
