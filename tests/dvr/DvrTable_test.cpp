/*
 * Tests the table that tracks the link state of each DVR, together with the status document and
 * the Prometheus text built from it and from the SiteWatch figures. A test starts DVRs, feeds
 * state changes and texts in by ID, then reads the rows back or searches the two outputs. Time
 * comes from the clocks of the base fixture: the wall clock gives the since times, the local day
 * and the outbox age, the monotonic clock the age of the last text. They stand still until a test
 * moves them, so ages can be compared exactly.
 */
#include "dvr/DvrTable.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <thread>

#include "dvr/DvrStatus.h"
#include "support/HeldClocks.h"
#include "watch/SiteWatch.h"

namespace vistrand {
namespace {

class DvrTableTest : public test::HeldClocks {
 protected:
  DvrTable table;
  SiteWatch watch;
};

TEST_F(DvrTableTest, StateChangesKeepTheirTimeAndRetryDetailsOnlyWhileRetrying) {
  table.DvrStarted(u"1-0-900"_qs, u"Lobby"_qs, u"10.0.0.5"_qs);
  // Taken before the clock moves, so next lies 20 s after the start and since 5 s after it; mixing
  // the two up would show.
  const QDateTime next = wallClock.addSecs(20);
  wallClock = wallClock.addSecs(5);
  table.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::Retrying, u"UNABLE TO FIND SERVER"_qs, next);
  // This is a copy of the row, so it has to be fetched again after each change.
  DvrWatch dvr = table.Dvrs().at(0);
  EXPECT_EQ(dvr.state, DvrLinkState::Retrying);
  EXPECT_EQ(dvr.since, wallClock);
  EXPECT_EQ(dvr.nextAttempt, next);
  EXPECT_EQ(dvr.failure, u"UNABLE TO FIND SERVER"_qs);

  // The same state again keeps its since; logging in clears the retry's details.
  const QDateTime retryingSince = wallClock;
  // The clock has moved and the failure text differs, yet since must stay: it marks the entry into
  // the state, not the latest report of it.
  wallClock = wallClock.addSecs(5);
  table.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::Retrying, u"CONNECTED BUT LOG IN FAILED"_qs, next);
  EXPECT_EQ(table.Dvrs().at(0).since, retryingSince);
  table.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::LoggedIn);
  dvr = table.Dvrs().at(0);
  EXPECT_EQ(dvr.since, wallClock);
  EXPECT_FALSE(dvr.nextAttempt.isValid());
  EXPECT_TRUE(dvr.failure.isEmpty());

  // An ID the table does not know changes nothing.
  table.DvrStateChanged(u"9-9-9"_qs, DvrLinkState::Closing);
  EXPECT_EQ(table.Dvrs().size(), 1U);
}

TEST_F(DvrTableTest, AnAttemptAfterAFailureIsAReconnectCountedPerLocalDay) {
  const QString id = u"1-0-900"_qs;
  table.DvrStarted(id, u"Lobby"_qs, u"10.0.0.5"_qs);
  const auto failThenTryAgain = [&] {
    table.DvrStateChanged(id, DvrLinkState::Retrying, u"UNABLE TO FIND SERVER"_qs);
    table.DvrStateChanged(id, DvrLinkState::Connecting);
  };
  table.DvrStateChanged(id, DvrLinkState::Connecting);  // the first attempt is no reconnect
  table.DvrStateChanged(id, DvrLinkState::LoggedIn);
  EXPECT_EQ(table.Dvrs().at(0).reconnects, 0);
  failThenTryAgain();
  failThenTryAgain();
  EXPECT_EQ(table.Dvrs().at(0).reconnectsToday, 2);
  // Waiting for a free login is retrying too, but only an attempt is a reconnect.
  table.DvrStateChanged(id, DvrLinkState::Retrying, u"no free DVR login"_qs);
  table.DvrStateChanged(id, DvrLinkState::Retrying, u"no free DVR login"_qs);
  EXPECT_EQ(table.Dvrs().at(0).reconnectsToday, 2);
  // This step needs a held clock that starts less than two minutes before local midnight.
  wallClock = wallClock.addSecs(120);  // past midnight
  // No state change has arrived since midnight, yet the day's count must already read 0. It
  // therefore has to be checked against the current date on reading, not just on the next change.
  EXPECT_EQ(table.Dvrs().at(0).reconnectsToday, 0);
  table.DvrStateChanged(id, DvrLinkState::Connecting);
  const DvrWatch dvr = table.Dvrs().at(0);
  // The DVR was still retrying, so this attempt counts as a reconnect: the first of the new day,
  // and the third in all after the two before midnight.
  EXPECT_EQ(dvr.reconnectsToday, 1);
  EXPECT_EQ(dvr.reconnects, 3);
}

TEST_F(DvrTableTest, OutsideTextsAreHeldBoundedAndWithoutControlCharacters) {
  table.DvrStarted(u"1-0-900"_qs, u"Lobby"_qs, u"10.0.0.5"_qs);
  table.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::Retrying, QString(1000, u'x') + u"\r\n\x1b[2J"_qs);
  table.DvrEventReported(u"1-0-900"_qs, u"ALARM\nINPUT"_qs);
  const DvrWatch dvr = table.Dvrs().at(0);
  // The failure text is checked for its length alone, 1000 letters and more cut to at most 160.
  // What happens to control characters shows in the event type, where the line feed becomes a
  // blank.
  EXPECT_LE(dvr.failure.size(), 160);
  EXPECT_EQ(dvr.lastEventType, u"ALARM INPUT"_qs);
}

TEST_F(DvrTableTest, CountersTakeUpdatesFromSeveralThreads) {
  table.DvrStarted(u"1-0-900"_qs, u"Lobby"_qs, u"10.0.0.5"_qs);
  std::vector<std::thread> threads;
  // Four threads of 10000 rounds make 40000 for each counter; an update lost between threads would
  // leave a smaller number.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this] {
      for (int i = 0; i < 10000; ++i) {
        watch.alarmRowsJournaled.Add();
        watch.HostEventSent(10334);
        watch.databaseCallDuration.Observe(0.002);
        // No figure is checked for this call; it is here so that the threads also write to the
        // same row of the table at once.
        table.DvrTextArrived(u"1-0-900"_qs);
      }
    });
  // The counters are read after all threads have ended, so the totals are final.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(watch.alarmRowsJournaled.Value(), 40000);
  EXPECT_EQ(watch.HostEvents().at(10334), 40000);
  EXPECT_EQ(watch.databaseCallDuration.Read().count, 40000);
}

// The count the status line reads every second is kept as states change; after every step it
// is what the whole table shows.
TEST_F(DvrTableTest, TheLoggedInCountFollowsEveryChangeRestartAndRemoval) {
  // Recounts from the rows themselves, as the yardstick for the count that CountLoggedIn keeps.
  const auto counted = [&] {
    DvrTable::LoggedInCount count;
    for (const DvrWatch& dvr : table.Dvrs()) {
      ++count.dvrs;
      // A comparison adds 1 when it holds and 0 when it does not.
      count.loggedIn += dvr.state == DvrLinkState::LoggedIn;
      count.standby += dvr.state == DvrLinkState::Standby;
    }
    return count;
  };
  struct Step {
    const char* what;
    std::function<void()> apply;
    int loggedIn, standby, dvrs;
  };
  const QString a = u"1-0-1"_qs, b = u"1-0-2"_qs, c = u"1-0-3"_qs;
  // The steps build on each other, so their order matters. Logging a in twice must count it once.
  // Starting b again drops its standby, from 1 to 0, without adding a DVR. After c is removed, a
  // late LoggedIn for it must not bring it back, so the counts stay at 0, 0 and 2.
  const std::vector<Step> steps = {
      {"three started",
       [&] {
         for (const QString& id : {a, b, c}) table.DvrStarted(id, id, {});
       },
       0, 0, 3},
      {"a logged in", [&] { table.DvrStateChanged(a, DvrLinkState::LoggedIn); }, 1, 0, 3},
      {"a logged in again", [&] { table.DvrStateChanged(a, DvrLinkState::LoggedIn); }, 1, 0, 3},
      {"b standby", [&] { table.DvrStateChanged(b, DvrLinkState::Standby, u"held by host2"_qs); }, 1, 1, 3},
      {"c logged in", [&] { table.DvrStateChanged(c, DvrLinkState::LoggedIn); }, 2, 1, 3},
      {"a retrying", [&] { table.DvrStateChanged(a, DvrLinkState::Retrying, u"SERVER CLOSED"_qs); }, 1, 1, 3},
      {"b started again", [&] { table.DvrStarted(b, b, {}); }, 1, 0, 3},
      {"c removed", [&] { table.DvrRemoved(c); }, 0, 0, 2},
      {"an unknown one changes", [&] { table.DvrStateChanged(c, DvrLinkState::LoggedIn); }, 0, 0, 2},
      {"a logged in", [&] { table.DvrStateChanged(a, DvrLinkState::LoggedIn); }, 1, 0, 2},
  };
  for (const Step& step : steps) {
    step.apply();
    const DvrTable::LoggedInCount count = table.CountLoggedIn(), whole = counted();
    EXPECT_EQ(count.loggedIn, step.loggedIn) << step.what;
    EXPECT_EQ(count.standby, step.standby) << step.what;
    EXPECT_EQ(count.dvrs, step.dvrs) << step.what;
    EXPECT_EQ(count.loggedIn, whole.loggedIn) << step.what;
    EXPECT_EQ(count.standby, whole.standby) << step.what;
  }
}

TEST_F(DvrTableTest, ExpositionCarriesEveryDvrAndAgesFromTheClock) {
  // The quotes in the name have to come out escaped with a backslash, since Prometheus puts label
  // values in quotes.
  table.DvrStarted(u"1-0-900"_qs, u"Lobby \"east\""_qs, u"10.0.0.5"_qs);
  table.DvrStarted(u"1-1-901"_qs, u"Yard"_qs, u"10.0.0.6"_qs);
  table.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::LoggedIn);
  table.DvrTextArrived(u"1-0-900"_qs);
  watch.SetOutboxOldest(wallClock);
  // The two clocks move by different amounts, which shows what each age is measured with: 2500 ms
  // on the monotonic clock give 2.5 for the last text, 30 s on the wall clock give 30 for the
  // outbox.
  monotonicMs += 2500;
  wallClock = wallClock.addSecs(30);
  const QString text = QString::fromUtf8(PrometheusText(table, watch));
  EXPECT_TRUE(
      text.contains(u"vistrand_dvr_logged_in{dvr_id=\"1-0-900\",dvr_name=\"Lobby \\\"east\\\"\"} 1\n"_qs))
      << text.toStdString();
  EXPECT_TRUE(text.contains(u"vistrand_dvr_logged_in{dvr_id=\"1-1-901\",dvr_name=\"Yard\"} 0\n"_qs));
  EXPECT_TRUE(text.contains(
      u"vistrand_dvr_last_text_age_seconds{dvr_id=\"1-0-900\",dvr_name=\"Lobby \\\"east\\\"\"} 2.5\n"_qs));
  // Yard has sent no text yet, so it has no age line at all; a 0 would read as a text that has
  // just arrived.
  EXPECT_FALSE(text.contains(u"vistrand_dvr_last_text_age_seconds{dvr_id=\"1-1-901\""_qs));
  EXPECT_TRUE(text.contains(u"vistrand_outbox_oldest_age_seconds 30\n"_qs));
  // The histogram is written even before anything was observed, with its last bucket at 0.
  EXPECT_TRUE(text.contains(u"vistrand_event_loop_lag_seconds_bucket{le=\"+Inf\"} 0\n"_qs));
}

TEST_F(DvrTableTest, StatusDocumentSaysWhetherEveryDvrIsLoggedIn) {
  // An empty table does not count as all logged in, although no DVR in it is logged out.
  EXPECT_FALSE(StatusDocument(table, watch).value(u"all_logged_in"_qs).toBool());  // no DVR at all
  table.DvrStarted(u"1-0-900"_qs, u"Lobby"_qs, u"10.0.0.5"_qs);
  table.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::LoggedIn);
  EXPECT_TRUE(StatusDocument(table, watch).value(u"all_logged_in"_qs).toBool());
  table.DvrStarted(u"1-1-901"_qs, u"Yard"_qs, u"10.0.0.6"_qs);
  const QJsonObject document = StatusDocument(table, watch);
  EXPECT_FALSE(document.value(u"all_logged_in"_qs).toBool());
  const QJsonObject yard = document.value(u"dvrs"_qs).toArray().at(1).toObject();
  EXPECT_EQ(yard.value(u"state"_qs).toString(), u"connecting"_qs);
  // Qt's isNull is false for a missing key, so the age must be present in the document and hold
  // null.
  EXPECT_TRUE(yard.value(u"last_text_age_seconds"_qs).isNull());
  EXPECT_TRUE(document.value(u"outbox"_qs).toObject().value(u"oldest_age_seconds"_qs).isNull());
}

// A DVR whose login another live host holds is served: status exits 0, the
// alerts stay quiet; one served by nobody is not.
TEST_F(DvrTableTest, AStandbyDvrIsServedButNotLoggedInHere) {
  table.DvrStarted(u"1-0-900"_qs, u"Lobby"_qs, u"10.0.0.5"_qs);
  table.DvrStateChanged(u"1-0-900"_qs, DvrLinkState::LoggedIn);
  table.DvrStarted(u"1-1-901"_qs, u"Yard"_qs, u"10.0.0.6"_qs);
  // Lobby stays logged in throughout, so the state of Yard alone decides each answer. The two
  // answers differ in the standby case: all served, but not all logged in.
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
    // The same text goes along with every state, but it is looked for in the standby row alone,
    // where it tells who holds the login.
    table.DvrStateChanged(u"1-1-901"_qs, c.yard, u"held by operator1 by host-b/1-1-901@x"_qs);
    const QJsonObject document = StatusDocument(table, watch);
    EXPECT_EQ(document.value(u"all_served"_qs).toBool(), c.served);
    EXPECT_EQ(document.value(u"all_logged_in"_qs).toBool(), c.yard == DvrLinkState::LoggedIn);
    const QJsonObject yard = document.value(u"dvrs"_qs).toArray().at(1).toObject();
    EXPECT_EQ(yard.value(u"state"_qs).toString(), DvrLinkStateText(c.yard));
    const QString text = QString::fromUtf8(PrometheusText(table, watch));
    const bool standby = c.yard == DvrLinkState::Standby;
    EXPECT_TRUE(
        text.contains(QStringLiteral("vistrand_dvr_standby{dvr_id=\"1-1-901\",dvr_name=\"Yard\"} %1\n")
                          .arg(standby ? 1 : 0)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("vistrand_dvrs{state=\"standby\"} %1\n").arg(standby ? 1 : 0)));
    // Lobby always adds one, so the figure is 2 when Yard is logged in and 1 otherwise.
    EXPECT_TRUE(text.contains(QStringLiteral("vistrand_dvrs{state=\"logged_in\"} %1\n")
                                  .arg(c.yard == DvrLinkState::LoggedIn ? 2 : 1)));
    if (standby) {
      EXPECT_EQ(yard.value(u"failure"_qs).toString(), u"held by operator1 by host-b/1-1-901@x"_qs);
    }
  }
}

}  // namespace
}  // namespace vistrand
