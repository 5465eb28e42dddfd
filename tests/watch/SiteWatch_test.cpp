#include "watch/SiteWatch.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <thread>

#include "foundation/Clock.h"
#include "watch/PrometheusText.h"
#include "watch/StatusDocument.h"

namespace vistrand {
namespace {

class SiteWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLocalClock([this] { return wallClock; });
    SetMonotonicClock([this] { return monotonicMs; });
  }
  void TearDown() override {
    SetLocalClock({});
    SetMonotonicClock({});
  }
  QDateTime wallClock{QDate(2026, 3, 4), QTime(23, 59, 0)};
  std::int64_t monotonicMs = 1'000'000;
  SiteWatch watch;
};

TEST_F(SiteWatchTest, StateChangesKeepTheirTimeAndRetryDetailsOnlyWhileRetrying) {
  watch.DvrStarted(u"1-0-900"_qs, u"Lobby"_qs, u"10.0.0.5"_qs);
  const QDateTime next = wallClock.addSecs(20);
  wallClock = wallClock.addSecs(5);
  watch.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::Retrying, u"UNABLE TO FIND SERVER"_qs, next);
  DvrWatch dvr = watch.Dvrs().at(0);
  EXPECT_EQ(dvr.state, DvrLinkState::Retrying);
  EXPECT_EQ(dvr.since, wallClock);
  EXPECT_EQ(dvr.nextAttempt, next);
  EXPECT_EQ(dvr.failure, u"UNABLE TO FIND SERVER"_qs);

  // The same state again keeps its since; logging in clears the retry's details.
  const QDateTime retryingSince = wallClock;
  wallClock = wallClock.addSecs(5);
  watch.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::Retrying, u"CONNECTED BUT LOG IN FAILED"_qs, next);
  EXPECT_EQ(watch.Dvrs().at(0).since, retryingSince);
  watch.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::LoggedIn);
  dvr = watch.Dvrs().at(0);
  EXPECT_EQ(dvr.since, wallClock);
  EXPECT_FALSE(dvr.nextAttempt.isValid());
  EXPECT_TRUE(dvr.failure.isEmpty());

  // An ID the watch does not know changes nothing.
  watch.DvrStateChanged(u"9-9-9"_qs, DvrLinkState::Closing);
  EXPECT_EQ(watch.Dvrs().size(), 1U);
}

TEST_F(SiteWatchTest, AnAttemptAfterAFailureIsAReconnectCountedPerLocalDay) {
  const QString id = u"1-0-900"_qs;
  watch.DvrStarted(id, u"Lobby"_qs, u"10.0.0.5"_qs);
  const auto failThenTryAgain = [&] {
    watch.DvrStateChanged(id, DvrLinkState::Retrying, u"UNABLE TO FIND SERVER"_qs);
    watch.DvrStateChanged(id, DvrLinkState::Connecting);
  };
  watch.DvrStateChanged(id, DvrLinkState::Connecting);  // the first attempt is no reconnect
  watch.DvrStateChanged(id, DvrLinkState::LoggedIn);
  EXPECT_EQ(watch.Dvrs().at(0).reconnects, 0);
  failThenTryAgain();
  failThenTryAgain();
  EXPECT_EQ(watch.Dvrs().at(0).reconnectsToday, 2);
  // Waiting for a free login is retrying too, but only an attempt is a reconnect.
  watch.DvrStateChanged(id, DvrLinkState::Retrying, u"no free DVR login"_qs);
  watch.DvrStateChanged(id, DvrLinkState::Retrying, u"no free DVR login"_qs);
  EXPECT_EQ(watch.Dvrs().at(0).reconnectsToday, 2);
  wallClock = wallClock.addSecs(120);  // past midnight
  EXPECT_EQ(watch.Dvrs().at(0).reconnectsToday, 0);
  watch.DvrStateChanged(id, DvrLinkState::Connecting);
  const DvrWatch dvr = watch.Dvrs().at(0);
  EXPECT_EQ(dvr.reconnectsToday, 1);
  EXPECT_EQ(dvr.reconnects, 3);
}

TEST_F(SiteWatchTest, OutsideTextsAreHeldBoundedAndWithoutControlCharacters) {
  watch.DvrStarted(u"1-0-900"_qs, u"Lobby"_qs, u"10.0.0.5"_qs);
  watch.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::Retrying, QString(1000, u'x') + u"\r\n\x1b[2J"_qs);
  watch.DvrEventReported(u"1-0-900"_qs, u"ALARM\nINPUT"_qs);
  const DvrWatch dvr = watch.Dvrs().at(0);
  EXPECT_LE(dvr.failure.size(), 160);
  EXPECT_EQ(dvr.lastEventType, u"ALARM INPUT"_qs);
}

TEST_F(SiteWatchTest, HistogramBucketsAreCumulativeAndEndInTheCount) {
  WatchHistogram histogram{0.01, 0.1, 1};
  for (double seconds : {0.005, 0.01, 0.05, 0.5, 3.0, -1.0}) histogram.Observe(seconds);
  const WatchHistogram::Snapshot snapshot = histogram.Read();
  EXPECT_EQ(snapshot.cumulativeCounts, (std::vector<std::int64_t>{3, 4, 5, 6}));
  EXPECT_EQ(snapshot.count, 6);
  EXPECT_NEAR(snapshot.sumSeconds, 3.565, 1e-6);
}

TEST_F(SiteWatchTest, CountersTakeUpdatesFromSeveralThreads) {
  watch.DvrStarted(u"1-0-900"_qs, u"Lobby"_qs, u"10.0.0.5"_qs);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this] {
      for (int i = 0; i < 10000; ++i) {
        watch.alarmRowsJournaled.Add();
        watch.HostEventSent(10334);
        watch.databaseCallDuration.Observe(0.002);
        watch.DvrTextArrived(u"1-0-900"_qs);
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(watch.alarmRowsJournaled.Value(), 40000);
  EXPECT_EQ(watch.HostEvents().at(10334), 40000);
  EXPECT_EQ(watch.databaseCallDuration.Read().count, 40000);
}

TEST(PrometheusLabelValueTest, EscapesWhatTheFormatAsks) {
  const struct {
    QString value;
    QString escaped;
  } cases[] = {
      {u"Lobby"_qs, u"Lobby"_qs},
      {u"a\"b"_qs, u"a\\\"b"_qs},
      {u"back\\slash"_qs, u"back\\\\slash"_qs},
      {u"two\nlines"_qs, u"two\\nlines"_qs},
      {u"Café}"_qs, u"Café}"_qs},
  };
  for (const auto& c : cases) EXPECT_EQ(PrometheusLabelValue(c.value), c.escaped) << c.value.toStdString();
}

TEST_F(SiteWatchTest, ExpositionCarriesEveryDvrAndAgesFromTheClock) {
  watch.DvrStarted(u"1-0-900"_qs, u"Lobby \"east\""_qs, u"10.0.0.5"_qs);
  watch.DvrStarted(u"1-1-901"_qs, u"Yard"_qs, u"10.0.0.6"_qs);
  watch.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::LoggedIn);
  watch.DvrTextArrived(u"1-0-900"_qs);
  watch.SetOutboxOldest(wallClock);
  monotonicMs += 2500;
  wallClock = wallClock.addSecs(30);
  const QString text = QString::fromUtf8(PrometheusText(watch));
  EXPECT_TRUE(
      text.contains(u"vistrand_dvr_logged_in{dvr_id=\"1-0-900\",dvr_name=\"Lobby \\\"east\\\"\"} 1\n"_qs))
      << text.toStdString();
  EXPECT_TRUE(text.contains(u"vistrand_dvr_logged_in{dvr_id=\"1-1-901\",dvr_name=\"Yard\"} 0\n"_qs));
  EXPECT_TRUE(text.contains(
      u"vistrand_dvr_last_text_age_seconds{dvr_id=\"1-0-900\",dvr_name=\"Lobby \\\"east\\\"\"} 2.5\n"_qs));
  EXPECT_FALSE(text.contains(u"vistrand_dvr_last_text_age_seconds{dvr_id=\"1-1-901\""_qs));
  EXPECT_TRUE(text.contains(u"vistrand_outbox_oldest_age_seconds 30\n"_qs));
  EXPECT_TRUE(text.contains(u"vistrand_event_loop_lag_seconds_bucket{le=\"+Inf\"} 0\n"_qs));
}

TEST_F(SiteWatchTest, StatusDocumentSaysWhetherEveryDvrIsLoggedIn) {
  EXPECT_FALSE(StatusDocument(watch).value(u"all_logged_in"_qs).toBool());  // no DVR at all
  watch.DvrStarted(u"1-0-900"_qs, u"Lobby"_qs, u"10.0.0.5"_qs);
  watch.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::LoggedIn);
  EXPECT_TRUE(StatusDocument(watch).value(u"all_logged_in"_qs).toBool());
  watch.DvrStarted(u"1-1-901"_qs, u"Yard"_qs, u"10.0.0.6"_qs);
  const QJsonObject document = StatusDocument(watch);
  EXPECT_FALSE(document.value(u"all_logged_in"_qs).toBool());
  const QJsonObject yard = document.value(u"dvrs"_qs).toArray().at(1).toObject();
  EXPECT_EQ(yard.value(u"state"_qs).toString(), u"connecting"_qs);
  EXPECT_TRUE(yard.value(u"last_text_age_seconds"_qs).isNull());
  EXPECT_TRUE(document.value(u"outbox"_qs).toObject().value(u"oldest_age_seconds"_qs).isNull());
}

// status shows the current database failure whole, on one line, and the latest one.
TEST_F(SiteWatchTest, TheHostDatabasesFailureIsShownWholeAndKeptCurrent) {
  const QString first = QStringLiteral(
                            "usp_DVR_Alarms_Insert: could not connect to server: Connection refused\n"
                            "\tIs the server running on host \"10.0.0.9\" and accepting TCP/IP "
                            "connections on port 5432? ") +
                        QString(400, u'x');
  watch.HostDatabaseCall(false, first);
  QString shown =
      StatusDocument(watch).value(u"host_database"_qs).toObject().value(u"last_failure"_qs).toString();
  EXPECT_EQ(shown.size(), first.size());
  EXPECT_TRUE(shown.endsWith(QString(400, u'x')));
  EXPECT_FALSE(shown.contains(u'\n'));
  watch.HostDatabaseCall(false, u"usp_DVR_Alarms_Insert: the database system is starting up"_qs);
  shown = StatusDocument(watch).value(u"host_database"_qs).toObject().value(u"last_failure"_qs).toString();
  EXPECT_EQ(shown, u"usp_DVR_Alarms_Insert: the database system is starting up"_qs);
}

// A DVR whose login another live host holds is served: status exits 0, the
// alerts stay quiet; one served by nobody is not.
TEST_F(SiteWatchTest, AStandbyDvrIsServedButNotLoggedInHere) {
  watch.DvrStarted(u"1-0-900"_qs, u"Lobby"_qs, u"10.0.0.5"_qs);
  watch.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::LoggedIn);
  watch.DvrStarted(u"1-1-901"_qs, u"Yard"_qs, u"10.0.0.6"_qs);
  const struct {
    const char* name;
    DvrLinkState yard;
    bool served;
  } cases[] = {
      {"standby", DvrLinkState::Standby, true},
      {"retrying", DvrLinkState::Retrying, false},
      {"connecting", DvrLinkState::Connecting, false},
      {"logged in", DvrLinkState::LoggedIn, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    watch.DvrStateChanged(u"1-1-901"_qs, c.yard, u"held by operator1 by host-b/1-1-901@x"_qs);
    const QJsonObject document = StatusDocument(watch);
    EXPECT_EQ(document.value(u"all_served"_qs).toBool(), c.served);
    EXPECT_EQ(document.value(u"all_logged_in"_qs).toBool(), c.yard == DvrLinkState::LoggedIn);
    const QJsonObject yard = document.value(u"dvrs"_qs).toArray().at(1).toObject();
    EXPECT_EQ(yard.value(u"state"_qs).toString(), DvrLinkStateText(c.yard));
    const QString text = QString::fromUtf8(PrometheusText(watch));
    const bool standby = c.yard == DvrLinkState::Standby;
    EXPECT_TRUE(
        text.contains(QStringLiteral("vistrand_dvr_standby{dvr_id=\"1-1-901\",dvr_name=\"Yard\"} %1\n")
                          .arg(standby ? 1 : 0)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("vistrand_dvrs{state=\"standby\"} %1\n").arg(standby ? 1 : 0)));
    EXPECT_TRUE(text.contains(QStringLiteral("vistrand_dvrs{state=\"logged_in\"} %1\n")
                                  .arg(c.yard == DvrLinkState::LoggedIn ? 2 : 1)));
    if (standby) {
      EXPECT_EQ(yard.value(u"failure"_qs).toString(), u"held by operator1 by host-b/1-1-901@x"_qs);
    }
  }
}

}  // namespace
}  // namespace vistrand
