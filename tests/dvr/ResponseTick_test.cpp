#include "dvr/ResponseTick.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DisplayWindowFixture.h"
#include "foundation/Clock.h"

namespace vistrand::test {
namespace {

QString Moved(const QString& view) {
  return QStringLiteral("<RESPONSE>MoveView</RESPONSE><VIEW>") + view +
         QStringLiteral("</VIEW><MESSAGE>SIZE/POSITION CHANGED</MESSAGE>");
}

// Two loaded windows on the shared tick; their panes' views are named A0.. and B0...
class ResponseTickTest : public DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    LoadDetachedWindow();
    other = frmDisplayTemplate::Create();
    other->UserPool = &pool;
    other->ID = QStringLiteral("2-4-901");
    other->blnVistrand = true;
    other->DVRIP = other->DvrIpLast = QStringLiteral("127.0.0.2");
    other->oParent = parent;
    QObject::disconnect(other->TarsenAPI1, &TarsenApi::Response, other.get(), nullptr);
    other->Load();
    for (int i = 0; i < 16; ++i) {
      window->TarsenViewPaneCurrent[i].ViewName = QStringLiteral("A") + QString::number(i);
      other->TarsenViewPaneCurrent[i].ViewName = QStringLiteral("B") + QString::number(i);
    }
  }
  void TearDown() override {
    other.reset();
    DisplayWindowFixture::TearDown();
  }
  // The MoveView answers dispatched so far, by view, in the order they were handled.
  QStringList Dispatched() const {
    QStringList views;
    const QString mark = QStringLiteral("Case TagMoveView, TagSizePositionChanged, sLocalViewName=");
    for (const QString& line : mainLogLines()) {
      const qsizetype at = line.indexOf(mark);
      if (at >= 0) views << line.mid(at + mark.size()).section(u',', 0, 0);
    }
    return views;
  }
  std::shared_ptr<frmDisplayTemplate> other;
};

TEST_F(ResponseTickTest, OneTickServesEveryStartedWindowEachInItsOwnOrder) {
  ResponseTick& tick = SharedResponseTick();
  SetMonotonicClock([] { return qint64{0}; });  // a slow machine must not spend the budget
  EXPECT_TRUE(tick.Serves(*window));
  EXPECT_TRUE(tick.Serves(*other));
  for (int n = 0; n < 3; ++n) {
    window->TarsenAPI1_Response(Moved(QStringLiteral("A") + QString::number(n)));
    other->TarsenAPI1_Response(Moved(QStringLiteral("B") + QString::number(n)));
  }
  tick.Tick();
  const QStringList views = Dispatched();
  ASSERT_EQ(views.size(), 6);
  EXPECT_EQ(views.filter(QStringLiteral("A")), QStringList({"A0", "A1", "A2"}));
  EXPECT_EQ(views.filter(QStringLiteral("B")), QStringList({"B0", "B1", "B2"}));
}

TEST_F(ResponseTickTest, AFloodingWindowTakesItsShareOfTheBudgetNotTheOthersAndTheRestFollowsAtOnce) {
  ResponseTick& tick = SharedResponseTick();
  qint64 now = 0;
  SetMonotonicClock([&now] { return now += 1; });  // every reading: 1 ms later; the budget is 20 ms
  for (int n = 0; n < 200; ++n) window->TarsenAPI1_Response(Moved(QStringLiteral("A") + QString::number(n)));
  for (int n = 0; n < 2; ++n) other->TarsenAPI1_Response(Moved(QStringLiteral("B") + QString::number(n)));
  tick.Tick();
  // The quiet window's texts are handled in the first tick, although the flooding one comes first.
  const QStringList first = Dispatched();
  EXPECT_EQ(first.filter(QStringLiteral("B")), QStringList({"B0", "B1"}));
  const qsizetype flooded = first.filter(QStringLiteral("A")).size();
  EXPECT_GT(flooded, 0);
  EXPECT_LT(flooded, 20);
  // What is left over does not wait 100 ms: the next ticks follow once the event
  // loop has served what else waits, until the ring is empty.
  for (int i = 0; i < 100 && window->ResponseQueue.Backlog() > 0; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(window->ResponseQueue.Backlog(), 0);
  EXPECT_EQ(Dispatched().filter(QStringLiteral("A")).size(), 200);
}

TEST_F(ResponseTickTest, AStoppedOrDestroyedWindowIsServedNoMore) {
  ResponseTick& tick = SharedResponseTick();
  const std::size_t served = tick.Windows();
  other->TarsenAPI1_Response(Moved(QStringLiteral("B1")));
  other->TimerParseXml.stop();
  EXPECT_FALSE(other->TimerParseXml.isActive());
  tick.Tick();
  EXPECT_TRUE(Dispatched().isEmpty());
  EXPECT_EQ(other->ResponseQueue.Backlog(), 1);
  other->TimerParseXml.start();
  tick.Tick();
  EXPECT_EQ(Dispatched(), QStringList({"B1"}));
  other->TarsenAPI1_Response(Moved(QStringLiteral("B2")));
  other.reset();  // its last owner goes: it stops before the event loop deletes it
  EXPECT_EQ(tick.Windows(), served - 1);
  tick.Tick();
  EXPECT_EQ(Dispatched(), QStringList({"B1"}));
}

TEST_F(ResponseTickTest, AnIdleTickLooksAtNoWindowAndTextsPutInARingUnannouncedAreServedWithinASummaryCheck) {
  ResponseTick& tick = SharedResponseTick();
  qint64 now = 0;
  SetMonotonicClock([&now] { return now; });
  tick.Tick();
  window->TarsenAPI1_Response(Moved(QStringLiteral("A0")));
  EXPECT_EQ(tick.WindowsWithTexts(), 1u);
  tick.Tick();
  EXPECT_EQ(Dispatched(), QStringList({"A0"}));
  EXPECT_EQ(tick.WindowsWithTexts(), 0u);
  // A text that reached the ring by another way than the window's intake is still served, by the
  // check that looks at every window, within one check's interval.
  other->ResponseQueue.Put(Moved(QStringLiteral("B0")), now);
  for (now = 100; now <= ResponseTick::kSummaryCheckMs; now += ResponseTick::kIntervalMs) tick.Tick();
  EXPECT_EQ(Dispatched(), QStringList({"A0", "B0"}));
  EXPECT_EQ(other->ResponseQueue.Backlog(), 0);
}

TEST_F(ResponseTickTest, LinesHeldBackAreSummedUpByTheFirstTickOnceTheirMinuteIsOver) {
  ResponseTick& tick = SharedResponseTick();
  qint64 now = 0;
  SetMonotonicClock([&now] { return now; });
  const QString raisesNothing =
      QStringLiteral("<EVENT>EventPolling</EVENT><CHANNEL>1</CHANNEL><TYPE>Alarm</TYPE><STATUS>?</STATUS>");
  constexpr int kReports = LimitedLog::kFirstLines + 3;
  for (int i = 0; i < kReports; ++i) window->TarsenAPI1_Response(raisesNothing);
  tick.Tick();
  const QString summary = QString::number(kReports - LimitedLog::kFirstLines) +
                          QStringLiteral(" more in the last minute: reports that raise nothing;");
  EXPECT_FALSE(MainLogHas(summary));
  now = RepeatLimiter::kDefaultPeriodMs;
  tick.Tick();
  EXPECT_TRUE(MainLogHas(summary));
}

}  // namespace
}  // namespace vistrand::test
