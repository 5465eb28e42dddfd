/*
 * Checks what is shown about the database server that the connections reach. Connections report
 * address and role through Reached; the watch turns these reports into the server entry of the
 * status document, one metric sample and a log line per change. Repeated reports of the same
 * server change nothing, and the first server gets no log line.
 */
#include "watch/DatabaseServerWatch.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include "foundation/Clock.h"
#include "support/ProgramFolderFixture.h"
#include "watch/PrometheusText.h"
#include "watch/SiteWatch.h"
#include "watch/StatusDocument.h"

namespace vistrand {
namespace {

class DatabaseServerWatchTest : public test::ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    SetLocalClock([this] { return wallClock; });
  }
  void TearDown() override {
    SetLocalClock({});
    ProgramFolderFixture::TearDown();
  }
  // A missing entry would read as undefined, not null, so the isNull check in the test also asks
  // that the entry is there.
  QJsonValue shownServer() const {
    return SiteStatusDocument(watch).value(u"host_database"_qs).toObject().value(u"server"_qs);
  }
  QStringList serverSamples() const {
    QStringList samples;
    // The open brace in the prefix leaves out the comment lines of the text format, which start
    // with #.
    for (const QByteArray& line : SitePrometheusText(watch).split('\n'))
      if (line.startsWith("vistrand_host_database_server{")) samples << QString::fromUtf8(line);
    return samples;
  }

  QDateTime wallClock{QDate(2026, 3, 4), QTime(10, 0, 0)};
  SiteWatch watch;
};

TEST_F(DatabaseServerWatchTest, StatusAndMetricsNameTheServerReachedLastAndAChangeIsSaidOnce) {
  EXPECT_TRUE(shownServer().isNull());
  EXPECT_TRUE(serverSamples().isEmpty());

  // Every connection of the process reaches the same primary: said by nobody, since of the first.
  const QDateTime first = wallClock;
  for (int connection = 0; connection < 3; ++connection) {
    watch.databaseServer.Reached(u"10.0.0.1:5432"_qs, u"primary"_qs);
    wallClock = wallClock.addSecs(1);
  }
  EXPECT_EQ(serverSamples(),
            QStringList{u"vistrand_host_database_server{address=\"10.0.0.1:5432\",role=\"primary\"} 1"_qs});
  // Three reports came, at 10:00:00, 10:00:01 and 10:00:02; the time shown is that of the first.
  EXPECT_EQ(QDateTime::fromString(shownServer()[u"since"].toString(), Qt::ISODate), first);

  // After the failover the connections reach the promoted standby, one after the other.
  wallClock = wallClock.addSecs(60);
  const QDateTime promoted = wallClock;
  for (int connection = 0; connection < 3; ++connection)
    watch.databaseServer.Reached(u"10.0.0.2:5432"_qs, u"primary"_qs);
  const QJsonValue shown = shownServer();
  EXPECT_EQ(shown[u"address"].toString(), u"10.0.0.2:5432"_qs);
  EXPECT_EQ(shown[u"role"].toString(), u"primary"_qs);
  EXPECT_EQ(QDateTime::fromString(shown[u"since"].toString(), Qt::ISODate), promoted);
  // One sample only: the series of the former server is gone, so the two addresses do not show
  // side by side.
  EXPECT_EQ(serverSamples(),
            QStringList{u"vistrand_host_database_server{address=\"10.0.0.2:5432\",role=\"primary\"} 1"_qs});
  // Three reports of the new server give one line.
  EXPECT_EQ(mainLogLines().filter(u"HostDatabase()"_qs).size(), 1)
      << mainLogLines().join(u'\n').toStdString();
  EXPECT_TRUE(MainLogHasLineEndingWith(
      u"the connections now reach 10.0.0.2:5432 (primary); before, 10.0.0.1:5432 (primary)"_qs));

  // The same server in another role (a standby promoted under its connection) is a change too.
  watch.databaseServer.Reached(u"10.0.0.2:5432"_qs, u"standby"_qs);
  EXPECT_EQ(serverSamples(),
            QStringList{u"vistrand_host_database_server{address=\"10.0.0.2:5432\",role=\"standby\"} 1"_qs});
  EXPECT_EQ(mainLogLines().filter(u"HostDatabase()"_qs).size(), 2);
}

}  // namespace
}  // namespace vistrand
