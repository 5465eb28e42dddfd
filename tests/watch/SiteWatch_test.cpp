/*
 * Checks a histogram's counts, the escaping of metric label values and the last database failure
 * shown in the status document. Only the failure test reports into a watch and reads the result
 * back; the other two use the histogram and the escaping function directly.
 */
#include "watch/SiteWatch.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include "support/HeldClocks.h"
#include "watch/PrometheusText.h"
#include "watch/StatusDocument.h"

namespace vistrand {
namespace {

class SiteWatchTest : public test::HeldClocks {
 protected:
  SiteWatch watch;
};

TEST_F(SiteWatchTest, HistogramBucketsAreCumulativeAndEndInTheCount) {
  WatchHistogram histogram{0.01, 0.1, 1};
  // A bound takes in its own value: -1, 0.005 and 0.01 fall in the first bucket, giving 3, then
  // 0.05, 0.5 and 3.0 add one each up to 6. The negative time counts as an observation but adds 0
  // to the sum, which is 0.005 + 0.01 + 0.05 + 0.5 + 3 = 3.565.
  for (double seconds : {0.005, 0.01, 0.05, 0.5, 3.0, -1.0}) histogram.Observe(seconds);
  const WatchHistogram::Snapshot snapshot = histogram.Read();
  EXPECT_EQ(snapshot.cumulativeCounts, (std::vector<std::int64_t>{3, 4, 5, 6}));
  EXPECT_EQ(snapshot.count, 6);
  EXPECT_NEAR(snapshot.sumSeconds, 3.565, 1e-6);
}

TEST(PrometheusLabelValueTest, EscapesWhatTheFormatAsks) {
  // Quote, backslash and line feed are escaped; the closing brace and the accented letter pass
  // unchanged.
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

// status shows the current database failure whole, on one line, and the latest one.
TEST_F(SiteWatchTest, TheHostDatabasesFailureIsShownWholeAndKeptCurrent) {
  const QString first = QStringLiteral(
                            "usp_DVR_Alarms_Insert: could not connect to server: Connection refused\n"
                            "\tIs the server running on host \"10.0.0.9\" and accepting TCP/IP "
                            "connections on port 5432? ") +
                        QString(400, u'x');
  watch.HostDatabaseCall(false, first);
  QString shown =
      SiteStatusDocument(watch).value(u"host_database"_qs).toObject().value(u"last_failure"_qs).toString();
  // The same size means that the text was not cut, and that the line feed was replaced and not
  // just dropped.
  EXPECT_EQ(shown.size(), first.size());
  EXPECT_TRUE(shown.endsWith(QString(400, u'x')));
  EXPECT_FALSE(shown.contains(u'\n'));
  watch.HostDatabaseCall(false, u"usp_DVR_Alarms_Insert: the database system is starting up"_qs);
  shown =
      SiteStatusDocument(watch).value(u"host_database"_qs).toObject().value(u"last_failure"_qs).toString();
  EXPECT_EQ(shown, u"usp_DVR_Alarms_Insert: the database system is starting up"_qs);
}

}  // namespace
}  // namespace vistrand
