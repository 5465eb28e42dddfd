#include "host/HostEventHistory.h"

#include <gtest/gtest.h>

#include <QFile>

#include "foundation/Clock.h"
#include "host/HostEventLog.h"
#include "support/ProgramFolderFixture.h"
#include "support/RunningProgram.h"

namespace vistrand::host {
namespace {

class HostEventHistoryTest : public test::ProgramFolderFixture {
 protected:
  // Each event at its own time: DVR dvr, its number n in the text.
  void writeAt(HostEventLog& log, const QString& when, const QString& dvr, int n) {
    HostEvent event{
        QDateTime::fromString(when, Qt::ISODate),
        QStringLiteral("callback"),
        QStringLiteral("CallbackTarsen"),
        {{QStringLiteral("lID"), 1}, {QStringLiteral("sData"), QStringLiteral("event %1").arg(n)}},
        {},
        dvr};
    SetLocalClock([at = event.when] { return at; });
    log.write(event);
  }
  QStringList read(const HostEventFilter& filter) {
    QStringList lines;
    ReadHostEventHistory(DefaultHostEventLogPath(), filter, [&](const QString& line) { lines << line; });
    return lines;
  }
  void TearDown() override {
    SetLocalClock(nullptr);
    ProgramFolderFixture::TearDown();
  }
};

TEST_F(HostEventHistoryTest, SinceTakesALocalTimeOrASpanBack) {
  const QDateTime now = QDateTime::fromString(QStringLiteral("2027-01-02T12:00:00"), Qt::ISODate);
  const struct {
    const char* text;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"2027-01-02 10:30", "2027-01-02T10:30:00"},
      {"2027-01-02T10:30:15", "2027-01-02T10:30:15"},
      {"2027-01-01", "2027-01-01T00:00:00"},
      {"90s", "2027-01-02T11:58:30"},
      {"15m", "2027-01-02T11:45:00"},
      {"2h", "2027-01-02T10:00:00"},
      {"7d", "2026-12-26T12:00:00"},
      {"yesterday", nullptr},
      {"-5m", nullptr},
      {"5w", nullptr},
      {"", nullptr},
      {"2027-13-40", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto when = ParseSince(QString::fromLatin1(c.text), now);
    if (!c.expected) {
      EXPECT_FALSE(when.has_value());
      continue;
    }
    ASSERT_TRUE(when.has_value());
    EXPECT_EQ(*when, QDateTime::fromString(QString::fromLatin1(c.expected), Qt::ISODate));
  }
}

// A small cap: the log renames itself aside, keeps the newest files only, and
// the history reads what is kept oldest first, filtered by DVR and time.
TEST_F(HostEventHistoryTest, TheLogRotatesItselfAndTheHistoryReadsItBackInOrder) {
  HostEventLog log(DefaultHostEventLogPath(), nullptr, EventLogLimits{200, 2});
  for (int n = 0; n < 12; ++n)
    writeAt(log, QStringLiteral("2027-01-02T10:%1:00").arg(n, 2, 10, QChar(u'0')),
            n % 2 ? QStringLiteral("1-1-9002") : QStringLiteral("1-0-9001"), n);
  const QStringList rotated = RotatedHostEventLogs(DefaultHostEventLogPath());
  EXPECT_EQ(rotated.size(), 2);
  for (const QString& file : rotated + QStringList{DefaultHostEventLogPath()})
    EXPECT_LE(QFile(file).size(), 200) << file.toStdString();
  EXPECT_TRUE(MainLogHas(QStringLiteral("HostEvents.log reached")));

  const QStringList all = read({});
  ASSERT_FALSE(all.isEmpty());
  EXPECT_TRUE(all.last().endsWith(QStringLiteral("sData=event 11)"))) << all.last().toStdString();
  for (qsizetype i = 1; i < all.size(); ++i)
    EXPECT_LE(HostEventLineTime(all[i - 1]), HostEventLineTime(all[i]));
  EXPECT_LT(all.size(), 12) << "the oldest files were let go";

  HostEventFilter filter;
  filter.dvr = QStringLiteral("1-1-9002");
  filter.since = QDateTime::fromString(QStringLiteral("2027-01-02T10:08:00"), Qt::ISODate);
  const QStringList some = read(filter);
  ASSERT_EQ(some.size(), 2);
  EXPECT_TRUE(some[0].contains(QStringLiteral("callback 1-1-9002: CallbackTarsen(lID=1, sData=event 9")));
  EXPECT_TRUE(some[1].contains(QStringLiteral("event 11")));
}

// logrotate renames the file aside without a signal: the next event begins a new one.
TEST_F(HostEventHistoryTest, AFileRenamedAsideByLogrotateIsFollowedByANewOne) {
  HostEventLog log(DefaultHostEventLogPath());
  writeAt(log, QStringLiteral("2027-01-02T10:00:00"), QStringLiteral("1-0-9001"), 1);
  const QString aside = DefaultHostEventLogPath() + QStringLiteral(".1");
  ASSERT_TRUE(QFile::rename(DefaultHostEventLogPath(), aside));
  writeAt(log, QStringLiteral("2027-01-02T10:01:00"), QStringLiteral("1-0-9001"), 2);
  const QStringList old = linesOf(aside);
  const QStringList current = linesOf(DefaultHostEventLogPath());
  ASSERT_EQ(old.size(), 1);
  EXPECT_TRUE(old[0].endsWith(QStringLiteral("sData=event 1)"))) << old[0].toStdString();
  ASSERT_EQ(current.size(), 1);
  EXPECT_TRUE(current[0].endsWith(QStringLiteral("sData=event 2)"))) << current[0].toStdString();
}

TEST_F(HostEventHistoryTest, FollowingGoesOnAcrossARotationAndHandsOnWholeLinesOnly) {
  HostEventLog log(DefaultHostEventLogPath(), nullptr, EventLogLimits{300, 3});
  writeAt(log, QStringLiteral("2027-01-02T09:00:00"), QStringLiteral("1-0-9001"), 0);
  QStringList lines;
  HostEventFollower follower(DefaultHostEventLogPath(), {}, [&](const QString& line) { lines << line; });
  follower.start(3600000);  // polled by hand
  follower.poll();
  EXPECT_TRUE(lines.isEmpty()) << "what was there before is not followed";
  for (int n = 1; n <= 6; ++n)
    writeAt(log, QStringLiteral("2027-01-02T09:0%1:00").arg(n), QStringLiteral("1-0-9001"), n);
  ASSERT_FALSE(RotatedHostEventLogs(DefaultHostEventLogPath()).isEmpty());
  follower.poll();
  ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
  for (int n = 1; n <= 6; ++n) EXPECT_TRUE(lines[n - 1].contains(QStringLiteral("event %1").arg(n)));

  QFile file(DefaultHostEventLogPath());
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("01/02/2027 09:07:00 AM\tcallback 1-0-9001: Callb");
  file.flush();
  follower.poll();
  EXPECT_EQ(lines.size(), 6);
  file.write("ackTarsen(lID=1)\r\n");
  file.flush();
  follower.poll();
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines.last(), QStringLiteral("01/02/2027 09:07:00 AM\tcallback 1-0-9001: CallbackTarsen(lID=1)"));
}

// The program's own command, against a history of two DVRs.
TEST_F(HostEventHistoryTest, TheEventsCommandReadsTheHistoryBack) {
  {
    HostEventLog log(DefaultHostEventLogPath());
    writeAt(log, QStringLiteral("2027-01-02T10:00:00"), QStringLiteral("1-0-9001"), 1);
    writeAt(log, QStringLiteral("2027-01-02T11:00:00"), QStringLiteral("1-1-9002"), 2);
    writeAt(log, QStringLiteral("2027-01-02T12:00:00"), QStringLiteral("1-0-9001"), 3);
  }
  const struct {
    QStringList arguments;
    QStringList shown;  // event numbers, in order
    int exitCode;
  } cases[] = {
      {{}, {"1", "2", "3"}, 0},
      {{"--dvr", "1-0-9001"}, {"1", "3"}, 0},
      {{"--since", "2027-01-02 10:30"}, {"2", "3"}, 0},
      {{"--since", "2027-01-02 10:30", "--dvr", "1-0-9001"}, {"3"}, 0},
      {{"--dvr", "9-9-9999"}, {}, 0},
      {{"--since", "soon"}, {}, 2},
      {{"stray"}, {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    test::RunningProgram program;
    ASSERT_TRUE(program.start(folder(), QStringList{QStringLiteral("events")} + c.arguments));
    ASSERT_TRUE(program.finished(20000));
    EXPECT_EQ(program.process().exitCode(), c.exitCode) << program.output().toStdString();
    QStringList shown;
    for (const QString& line : program.output().split(u'\n'))
      if (const qsizetype at = line.indexOf(QStringLiteral("sData=event ")); at >= 0)
        shown << line.mid(at + 12, 1);
    EXPECT_EQ(shown, c.shown) << program.output().toStdString();
  }
}

}  // namespace
}  // namespace vistrand::host
