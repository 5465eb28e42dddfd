#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <functional>

#include "hostdb/outbox/AlarmOutbox.h"
#include "hostdb/outbox/FailingJournalFiles.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "hostdb/outbox/OutboxTestSupport.h"
#include "support/ProgramFolderFixture.h"
#include "watch/SiteWatch.h"

namespace vistrand::test {
namespace {

// The outbox's group commit on a real journal file. The host database is
// missing, so every row stays in the journal where the test can read it.
class AlarmOutboxGroupTest : public ProgramFolderFixture {
 protected:
  void TearDown() override {
    outbox.reset();
    ProgramFolderFixture::TearDown();
  }
  QString journalPath() const { return pathOf(QStringLiteral("AlarmOutbox.db")); }
  void Start() {
    outbox = std::make_unique<AlarmOutbox>(QStringLiteral("sqlite:") + pathOf(QStringLiteral("missing.db")),
                                           journalPath(), QuickTiming());
  }
  // What an alert does: its event (held while a group is open), then its
  // row. True when the row was taken.
  bool Alert(const QString& camera) {
    outbox->AfterDurable([this, camera] { seen << QStringLiteral("event ") + camera; });
    return outbox->Enqueue(kAlarmInsert, 1, AlarmRowParameters(camera, ++second),
                           [this, camera] { seen << QStringLiteral("lost ") + camera; });
  }
  // The cameras of the rows on disk, in journal order, read as another
  // process would (a connection of its own that only reads).
  QStringList JournalCameras(const QString& path = {}) const {
    sqlite3* db = nullptr;
    QStringList cameras;
    if (sqlite3_open_v2(qPrintable(path.isEmpty() ? journalPath() : path), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
      sqlite3_stmt* select = nullptr;
      sqlite3_prepare_v2(db, "SELECT json_extract(parameters, '$[1][1]') FROM outbox ORDER BY sequence", -1,
                         &select, nullptr);
      while (select && sqlite3_step(select) == SQLITE_ROW)
        cameras << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
      sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return cameras;
  }

  std::unique_ptr<AlarmOutbox> outbox;
  QStringList seen;
  int second = 0;
};

TEST_F(AlarmOutboxGroupTest, TheRowsOfAGroupReachTheDiskInOneCommitAndTheirEventsWaitForIt) {
  Start();
  const std::int64_t commits = outbox->JournalCommits();
  outbox->BeginGroup();
  for (int i = 0; i < 6; ++i) {
    if (i == 3) outbox->BeginGroup();  // a handler that opens its own group inside the tick's
    EXPECT_TRUE(Alert(QStringLiteral("cam-%1").arg(i)));
  }
  outbox->EndGroup();
  EXPECT_TRUE(seen.isEmpty()) << "an inner group commits nothing and releases nothing";
  EXPECT_TRUE(JournalCameras().isEmpty()) << "nothing is on disk before the commit";
  EXPECT_EQ(outbox->JournalCommits(), commits);
  outbox->EndGroup();
  EXPECT_TRUE(seen.isEmpty()) << "the events wait for the journal's thread";
  outbox->Flush();
  EXPECT_EQ(outbox->JournalCommits(), commits + 1);
  EXPECT_EQ(seen, (QStringList{"event cam-0", "event cam-1", "event cam-2", "event cam-3", "event cam-4",
                               "event cam-5"}));
  EXPECT_EQ(JournalCameras(), (QStringList{"cam-0", "cam-1", "cam-2", "cam-3", "cam-4", "cam-5"}));
}

TEST_F(AlarmOutboxGroupTest, OutsideAGroupARowIsAGroupOfItsOwnAndItsEventWaitsForItsCommit) {
  Start();
  const std::int64_t commits = outbox->JournalCommits();
  Alert(QStringLiteral("cam-0"));
  outbox->Flush();
  EXPECT_EQ(seen, QStringList{"event cam-0"});
  EXPECT_EQ(JournalCameras(), QStringList{"cam-0"});
  Alert(QStringLiteral("cam-1"));
  outbox->Flush();
  EXPECT_EQ(outbox->JournalCommits(), commits + 2);
}

// The ways a journal stops taking writes while the service runs, each mended
// again: the rows are held in memory, in order, their events go out, and
// they reach the journal once it takes writes, with one log line each way.
class AlarmOutboxJournalFaultTest;
struct JournalFault {
  const char* name;
  bool openAtStart;  // the journal can be opened when the outbox starts
  std::function<void(AlarmOutboxJournalFaultTest&, bool)> fail;  // true breaks it, false mends it
};

void PrintTo(const JournalFault& fault, std::ostream* os) { *os << fault.name; }

class AlarmOutboxJournalFaultTest : public AlarmOutboxGroupTest,
                                    public ::testing::WithParamInterface<JournalFault> {
 public:
  std::unique_ptr<FailingJournalFiles> disk;
  sqlite3* locker = nullptr;
  QString journalFolder;  // for the fault that takes it away
  QString path() const { return journalFolder + QStringLiteral("/AlarmOutbox.db"); }
};

const JournalFault kJournalFaults[] = {
    {"an I/O error at every write", true,
     [](AlarmOutboxJournalFaultTest& test, bool failing) { test.disk->Fail(failing); }},
    {"the write lock held by another program", true,
     [](AlarmOutboxJournalFaultTest& test, bool failing) {
       if (failing) {
         sqlite3_open(qPrintable(test.path()), &test.locker);
         // The journal's writer may be inside a commit of its own just now: wait it out.
         sqlite3_busy_timeout(test.locker, 5000);
         ASSERT_EQ(sqlite3_exec(test.locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
       } else {
         sqlite3_exec(test.locker, "ROLLBACK", nullptr, nullptr, nullptr);
         sqlite3_close(test.locker);
       }
     }},
    {"a folder that cannot hold the journal", false,
     [](AlarmOutboxJournalFaultTest& test, bool failing) {
       if (!failing) {
         ASSERT_TRUE(QDir().mkpath(test.journalFolder));
       }
     }},
};

TEST_P(AlarmOutboxJournalFaultTest, RowsTheJournalCannotTakeAreHeldInOrderAndWrittenOnceItTakesThem) {
  const JournalFault& fault = GetParam();
  journalFolder = fault.openAtStart ? folder() : pathOf(QStringLiteral("later"));
  disk = std::make_unique<FailingJournalFiles>(path());
  outbox = std::make_unique<AlarmOutbox>(QStringLiteral("sqlite:") + pathOf(QStringLiteral("missing.db")),
                                         path(), QuickTiming());
  QStringList expected;
  if (fault.openAtStart) {
    EXPECT_TRUE(Alert(QStringLiteral("a-1")));
    outbox->Flush();  // on disk before the fault
    expected << QStringLiteral("a-1");
  }
  fault.fail(*this, true);
  outbox->BeginGroup();
  EXPECT_TRUE(Alert(QStringLiteral("b-1")));
  EXPECT_TRUE(Alert(QStringLiteral("b-2")));
  outbox->EndGroup();
  EXPECT_TRUE(Alert(QStringLiteral("c-1")));
  outbox->Flush();
  EXPECT_EQ(outbox->RowsHeld(), 3u);
  EXPECT_EQ(Watch().alarmRowsNotDurable.Value(), 3);
  EXPECT_EQ(Watch().JournalState(), u"holding rows in memory");
  outbox->RetryHeldRows();  // still failing: they stay, in order
  EXPECT_EQ(outbox->RowsHeld(), 3u);

  fault.fail(*this, false);
  outbox->RetryHeldRows();
  EXPECT_EQ(outbox->RowsHeld(), 0u);
  EXPECT_EQ(Watch().alarmRowsNotDurable.Value(), 0);
  EXPECT_EQ(Watch().JournalState(), u"writable");
  expected << QStringLiteral("b-1") << QStringLiteral("b-2") << QStringLiteral("c-1");
  EXPECT_EQ(JournalCameras(path()), expected);
  QStringList events;
  for (const QString& camera : expected) events << QStringLiteral("event ") + camera;
  EXPECT_EQ(seen, events) << "every event went out, no row was lost";
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("cannot take alarm rows; they are held in memory")).size(),
            1)
      << mainLogLines().join(u'\n').toStdString();
  EXPECT_EQ(mainLogLines()
                .filter(QStringLiteral("takes alarm rows again; 3 rows held in memory are written"))
                .size(),
            1)
      << mainLogLines().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, AlarmOutboxJournalFaultTest, ::testing::ValuesIn(kJournalFaults));

TEST_F(AlarmOutboxGroupTest, RowsPastTheBoundAreLostInTheirPlacesAndCounted) {
  FailingJournalFiles disk(journalPath());
  OutboxTiming timing = QuickTiming();
  timing.rowsHeldInMemory = 2;
  outbox = std::make_unique<AlarmOutbox>(QStringLiteral("sqlite:") + pathOf(QStringLiteral("missing.db")),
                                         journalPath(), timing);
  const std::int64_t lostBefore = Watch().alarmRowsLost.Value();
  disk.Fail(true);
  outbox->BeginGroup();
  for (const char* camera : {"x-1", "x-2", "x-3", "x-4"}) Alert(QString::fromLatin1(camera));
  outbox->EndGroup();
  outbox->Flush();
  EXPECT_EQ(seen, (QStringList{"event x-1", "event x-2", "event x-3", "lost x-3", "event x-4", "lost x-4"}));
  EXPECT_EQ(Watch().alarmRowsLost.Value(), lostBefore + 2);
  EXPECT_EQ(Watch().JournalState(), u"full: rows are lost");
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("the most it holds; every further row is lost")).size(), 1);
  disk.Fail(false);
  outbox->RetryHeldRows();
  EXPECT_EQ(JournalCameras(), (QStringList{"x-1", "x-2"}));
  EXPECT_EQ(
      mainLogLines().filter(QStringLiteral("2 rows held in memory are written to it, 2 were lost")).size(), 1)
      << mainLogLines().join(u'\n').toStdString();
}

TEST_F(AlarmOutboxGroupTest, RowsStillHeldAtTheStopAreGivenUpAndSaid) {
  FailingJournalFiles disk(journalPath());
  Start();
  disk.Fail(true);
  Alert(QStringLiteral("y-1"));
  outbox.reset();
  EXPECT_EQ(seen, (QStringList{"event y-1", "lost y-1"}));
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("1 alarm rows held in memory are lost at the stop")).size(),
            1);
}

// ---------------------------------------------------------------- the hand-off to the journal's thread

// Groups handed over one after another while the journal's thread is still
// writing the earlier ones: each event goes out only once its row can be read
// from the file by another connection, in the order the events came, with
// the rows in the journal in the same order.
TEST_F(AlarmOutboxGroupTest, GroupsHandedWhileTheJournalWritesKeepTheirOrderAndEachEventFollowsItsRow) {
  Start();
  constexpr int kGroups = 40;
  constexpr int kRowsPerGroup = 5;
  QStringList expected;
  QStringList early;  // events that ran before their row could be read
  for (int group = 0; group < kGroups; ++group) {
    outbox->BeginGroup();
    for (int i = 0; i < kRowsPerGroup; ++i) {
      const QString camera = QStringLiteral("g%1-%2").arg(group).arg(i);
      expected << camera;
      outbox->Enqueue(kAlarmInsert, 1, AlarmRowParameters(camera, ++second));
      outbox->AfterDurable([this, camera, &early] {
        seen << camera;
        if (!JournalCameras().contains(camera)) early << camera;
      });
    }
    outbox->EndGroup();
    if (group % 10 == 9) QCoreApplication::processEvents();  // the loop takes the answers that came
  }
  outbox->Flush();
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(early.isEmpty()) << early.join(u' ').toStdString();
  EXPECT_EQ(JournalCameras(), expected);
}

// An event that follows no row of its own still waits behind the rows on their
// way, so that a DVR's events reach the workstations in the order they came.
TEST_F(AlarmOutboxGroupTest, AnEventWithoutARowWaitsBehindTheRowsOnTheirWay) {
  Start();
  EXPECT_TRUE(Alert(QStringLiteral("with-row")));
  outbox->AfterDurable([this] { seen << QStringLiteral("without a row"); });
  outbox->BeginGroup();
  outbox->AfterDurable([this] { seen << QStringLiteral("a group without rows"); });
  outbox->EndGroup();
  outbox->Flush();
  EXPECT_EQ(seen, (QStringList{"event with-row", "without a row", "a group without rows"}));
  outbox->AfterDurable([this] { seen << QStringLiteral("nothing on its way"); });
  EXPECT_EQ(seen.last(), QStringLiteral("nothing on its way")) << "with nothing on its way it goes at once";
}

// The stop writes every group handed over and not yet written, and runs their events.
TEST_F(AlarmOutboxGroupTest, TheStopWritesWhatWasHandedOverAndRunsItsEvents) {
  Start();
  QStringList expected;
  for (int group = 0; group < 20; ++group) {
    outbox->BeginGroup();
    for (int i = 0; i < 10; ++i) {
      const QString camera = QStringLiteral("s%1-%2").arg(group).arg(i);
      expected << QStringLiteral("event ") + camera;
      Alert(camera);
    }
    outbox->EndGroup();
  }
  outbox->BeginGroup();
  Alert(QStringLiteral("open"));  // a group still open at the stop is written too
  expected << QStringLiteral("event open");
  outbox.reset();
  EXPECT_EQ(seen, expected);
  QStringList cameras;
  for (const QString& event : expected) cameras << event.mid(6);
  EXPECT_EQ(JournalCameras(), cameras);
  EXPECT_TRUE(mainLogLines().filter(QStringLiteral("alarm rows held in memory")).isEmpty())
      << mainLogLines().join(u'\n').toStdString();
}

// The journal's lock is taken by another program while groups are on their
// way: whichever were written before it and whichever are held, every event
// goes out once, in order, and every row reaches the journal in order once
// the lock is given back, with the refusal said once each way.
TEST_F(AlarmOutboxGroupTest, AJournalLockedWhileGroupsAreOnTheirWayLosesNothingAndKeepsTheOrder) {
  Start();
  QStringList cameras;
  const auto group = [&](int number) {
    outbox->BeginGroup();
    for (int i = 0; i < 4; ++i) {
      const QString camera = QStringLiteral("l%1-%2").arg(number).arg(i);
      cameras << camera;
      Alert(camera);
    }
    outbox->EndGroup();
  };
  for (int number = 0; number < 5; ++number) group(number);
  sqlite3* locker = nullptr;
  ASSERT_EQ(sqlite3_open(qPrintable(journalPath()), &locker), SQLITE_OK);
  sqlite3_busy_timeout(locker, 5000);
  ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int number = 5; number < 10; ++number) group(number);
  outbox->Flush();
  QStringList events;
  for (const QString& camera : cameras) events << QStringLiteral("event ") + camera;
  EXPECT_EQ(seen, events) << "every event went out while its row was held";
  EXPECT_GT(outbox->RowsHeld(), 0u);
  sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(locker);
  outbox->RetryHeldRows();
  EXPECT_EQ(outbox->RowsHeld(), 0u);
  EXPECT_EQ(JournalCameras(), cameras);
  EXPECT_EQ(seen, events) << "nothing was lost";
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("cannot take alarm rows; they are held in memory")).size(),
            1);
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("takes alarm rows again")).size(), 1);
}

// ---------------------------------------------------------------- a killed process

const char kChildJournal[] = "VISTRAND_OUTBOX_GROUP_CHILD_JOURNAL";
constexpr int kGroupRows = 4;

// Runs only as the child of the test below: commits one group, saying which
// rows it acknowledged, then fills a second group and waits to be killed
// before that group ends.
TEST(OutboxGroupKilledChild, AcknowledgesOneGroupAndIsKilledInTheNext) {
  const QString journal = qEnvironmentVariable(kChildJournal);
  if (journal.isEmpty()) GTEST_SKIP() << "runs only as the child of the killed-process test";
  AlarmOutbox outbox(QStringLiteral("sqlite:") + journal + QStringLiteral(".missing-host"), journal,
                     QuickTiming());
  for (int group = 0; group < 2; ++group) {
    outbox.BeginGroup();
    for (int i = 0; i < kGroupRows; ++i) {
      const QString camera = QStringLiteral("cam-%1").arg(group * kGroupRows + i);
      ASSERT_TRUE(outbox.Enqueue(kAlarmInsert, 1, AlarmRowParameters(camera, i)));
      outbox.AfterDurable([camera] {
        std::fputs(qPrintable(QStringLiteral("acknowledged %1\n").arg(camera)), stdout);
        std::fflush(stdout);
      });
    }
    if (group == 0) {
      outbox.EndGroup();
      outbox.Flush();  // the journal's answer, as the event loop takes it
    }
  }
  std::fputs("holding\n", stdout);
  std::fflush(stdout);
  QThread::sleep(60);
}

TEST_F(AlarmOutboxGroupTest, EveryAcknowledgedRowOutlivesAKilledProcessAndAnOpenGroupLeavesNothing) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kChildJournal), journalPath());
  child.setProcessEnvironment(environment);
  child.start(
      QCoreApplication::applicationFilePath(),
      {QStringLiteral("--gtest_filter=OutboxGroupKilledChild.AcknowledgesOneGroupAndIsKilledInTheNext")});
  ASSERT_TRUE(child.waitForStarted());
  QByteArray output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!output.contains("holding") && child.state() == QProcess::Running &&
         std::chrono::steady_clock::now() < deadline) {
    child.waitForReadyRead(100);
    output += child.readAllStandardOutput();
  }
  ASSERT_TRUE(output.contains("holding")) << output.constData();
  child.kill();  // SIGKILL: nothing of the child runs after this
  ASSERT_TRUE(child.waitForFinished());
  QStringList acknowledged;
  for (const QByteArray& line : output.split('\n'))
    if (line.startsWith("acknowledged ")) acknowledged << QString::fromLatin1(line.mid(13));
  EXPECT_EQ(acknowledged, (QStringList{"cam-0", "cam-1", "cam-2", "cam-3"}));
  EXPECT_EQ(JournalCameras(), acknowledged);
}

}  // namespace
}  // namespace vistrand::test
