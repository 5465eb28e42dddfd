/*
 * Checks that alert rows queued between BeginGroup and EndGroup reach the journal in one commit,
 * and that their events wait for it. Enqueue takes a row and AfterDurable a callback; both keep
 * their places in the group, and the outermost EndGroup commits and then runs the callbacks in
 * order. If the journal fails, each lost row's failure callback runs in that row's place. The last
 * two tests kill a child process inside an open group to show that acknowledged rows survive and
 * unfinished ones leave no trace.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <cstdio>

#include "foundation/database/AlarmOutbox.h"
#include "foundation/database/FailingJournalFiles.h"
#include "foundation/database/OutboxJournal.h"
#include "foundation/database/OutboxTestSupport.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

// The outbox's group commit on a real journal file. The host database is
// missing, so every row stays in the journal where the test can read it.
class AlarmOutboxGroupTest : public ProgramFolderFixture {
 protected:
  // The callbacks write to seen, which is declared after outbox and would be destroyed before it.
  // Ending the outbox here means no callback can find the list gone.
  void TearDown() override {
    outbox.reset();
    ProgramFolderFixture::TearDown();
  }
  QString journalPath() const { return pathOf(QStringLiteral("AlarmOutbox.db")); }
  // Called by the tests and not by a SetUp, so that a test can put a failing disk in place first
  // or choose another journal path.
  void Start() {
    outbox = std::make_unique<AlarmOutbox>(QStringLiteral("sqlite:") + pathOf(QStringLiteral("missing.db")),
                                           journalPath(), QuickTiming());
  }
  // What an alert does: its event (held while a group is open), then its
  // row. True when the row was taken.
  bool Alert(const QString& camera) {
    // Registered before the row is queued, so in seen an event comes ahead of its own row's loss.
    outbox->AfterDurable([this, camera] { seen << QStringLiteral("event ") + camera; });
    return outbox->Enqueue(kAlarmInsert, 1, AlarmRowParameters(camera, ++second),
                           [this, camera] { seen << QStringLiteral("lost ") + camera; });
  }
  // The cameras of the rows on disk, in journal order, read as another
  // process would (a connection of its own that only reads).
  QStringList JournalCameras() const {
    // If the journal can't be opened the list stays empty, just as for a journal without rows.
    // SQLite may hand out a handle even when opening fails, so the close below runs in both cases.
    sqlite3* db = nullptr;
    QStringList cameras;
    if (sqlite3_open_v2(qPrintable(journalPath()), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* select = nullptr;
      // The path picks the second item of the second parameter, which holds the camera. If
      // preparing fails, select stays null: the loop is skipped and finalizing null does nothing.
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
  // Events and losses in the order their callbacks ran.
  QStringList seen;
  int second = 0;
};

TEST_F(AlarmOutboxGroupTest, TheRowsOfAGroupReachTheDiskInOneCommitAndTheirEventsWaitForIt) {
  Start();
  // Taken after the start, so commits made while opening the journal don't count.
  const std::int64_t commits = outbox->JournalCommits();
  outbox->BeginGroup();
  for (int i = 0; i < 6; ++i) {
    if (i == 3) outbox->BeginGroup();  // a handler that opens its own group inside the tick's
    EXPECT_TRUE(Alert(QStringLiteral("cam-%1").arg(i)));
  }
  // Closes only the group opened at i == 3; the outer one stays open.
  outbox->EndGroup();
  EXPECT_TRUE(seen.isEmpty()) << "an inner group commits nothing and releases nothing";
  EXPECT_TRUE(JournalCameras().isEmpty()) << "nothing is on disk before the commit";
  EXPECT_EQ(outbox->JournalCommits(), commits);
  outbox->EndGroup();
  EXPECT_EQ(outbox->JournalCommits(), commits + 1);
  EXPECT_EQ(seen, (QStringList{"event cam-0", "event cam-1", "event cam-2", "event cam-3", "event cam-4",
                               "event cam-5"}));
  EXPECT_EQ(JournalCameras(), (QStringList{"cam-0", "cam-1", "cam-2", "cam-3", "cam-4", "cam-5"}));
}

TEST_F(AlarmOutboxGroupTest, OutsideAGroupEachRowIsCommittedByItselfAndItsEventGoesAtOnce) {
  Start();
  const std::int64_t commits = outbox->JournalCommits();
  Alert(QStringLiteral("cam-0"));
  EXPECT_EQ(seen, QStringList{"event cam-0"});
  EXPECT_EQ(JournalCameras(), QStringList{"cam-0"});
  Alert(QStringLiteral("cam-1"));
  // Two rows outside a group make two commits, where six rows in a group made one.
  EXPECT_EQ(outbox->JournalCommits(), commits + 2);
}

TEST_F(AlarmOutboxGroupTest, AJournalFailingAtTheCommitRunsTheFailurePathOfEveryRowOfThatGroupInOrder) {
  FailingJournalFiles disk(journalPath());
  Start();
  const auto group = [&](const QStringList& cameras, bool failing) {
    outbox->BeginGroup();
    for (const QString& camera : cameras) Alert(camera);
    // Switched on only after the rows were queued, so the fault strikes the commit inside EndGroup
    // and not Enqueue.
    disk.Fail(failing);
    outbox->EndGroup();
    disk.Fail(false);
  };
  group({"a-1", "a-2"}, false);
  group({"b-1", "b-2", "b-3"}, true);
  group({"c-1"}, false);
  // In the failed group each event still runs, followed at once by the loss of its row, before the
  // next row's pair. The groups before and after are untouched.
  EXPECT_EQ(seen, (QStringList{"event a-1", "event a-2", "event b-1", "lost b-1", "event b-2", "lost b-2",
                               "event b-3", "lost b-3", "event c-1"}));
  EXPECT_EQ(JournalCameras(), (QStringList{"a-1", "a-2", "c-1"}));
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, AlarmOutbox, Commit"))) << "the fault is logged";
}

TEST_F(AlarmOutboxGroupTest, RowsThatCannotReachAJournalTakeTheirFailurePathsInTheirPlacesInTheGroup) {
  outbox =
      std::make_unique<AlarmOutbox>(QStringLiteral("sqlite:") + pathOf(QStringLiteral("missing.db")),
                                    pathOf(QStringLiteral("no-such-folder/AlarmOutbox.db")), QuickTiming());
  outbox->BeginGroup();
  // The refusal is known at once from the result, yet the failure callback waits for EndGroup like
  // the events.
  EXPECT_FALSE(Alert(QStringLiteral("x-1")));
  outbox->AfterDurable([this] { seen << QStringLiteral("event without a row"); });
  EXPECT_FALSE(Alert(QStringLiteral("x-2")));
  EXPECT_TRUE(seen.isEmpty());
  outbox->EndGroup();
  // The event without a row keeps its place between the two rows, so losses are neither gathered
  // at the end nor moved ahead.
  EXPECT_EQ(seen, (QStringList{"event x-1", "lost x-1", "event without a row", "event x-2", "lost x-2"}));
}

// ---------------------------------------------------------------- a killed process

const char kChildJournal[] = "VISTRAND_OUTBOX_GROUP_CHILD_JOURNAL";
// Group 0 holds cam-0 to cam-3 and group 1 holds cam-4 to cam-7, by group * kGroupRows + i.
constexpr int kGroupRows = 4;

// Runs only as the child of the test below: commits one group, saying which
// rows it acknowledged, then fills a second group and waits to be killed
// before that group ends.
TEST(OutboxGroupKilledChild, AcknowledgesOneGroupAndIsKilledInTheNext) {
  const QString journal = qEnvironmentVariable(kChildJournal);
  // In a normal run of all tests the variable is unset and this test steps aside.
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
        // A killed process never flushes its buffers, so without this an acknowledgement could be
        // lost on its way to the parent.
        std::fflush(stdout);
      });
    }
    // The second group is left open on purpose: its rows are queued, but neither committed nor
    // acknowledged.
    if (group == 0) outbox.EndGroup();
  }
  // Tells the parent that the second group is filled, so the kill can't come too early.
  std::fputs("holding\n", stdout);
  std::fflush(stdout);
  // Outlasts the parent's wait of 20 seconds, yet lets a child that nobody kills come to an end.
  QThread::sleep(60);
}

TEST_F(AlarmOutboxGroupTest, EveryAcknowledgedRowOutlivesAKilledProcessAndAnOpenGroupLeavesNothing) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kChildJournal), journalPath());
  child.setProcessEnvironment(environment);
  // Starts this same test program again, with a filter that runs only the child test.
  child.start(
      QCoreApplication::applicationFilePath(),
      {QStringLiteral("--gtest_filter=OutboxGroupKilledChild.AcknowledgesOneGroupAndIsKilledInTheNext")});
  ASSERT_TRUE(child.waitForStarted());
  QByteArray output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Stops on the word, on a child that ended early or at the deadline. The output is gathered
  // across reads because a line may arrive in pieces.
  while (!output.contains("holding") && child.state() == QProcess::Running &&
         std::chrono::steady_clock::now() < deadline) {
    child.waitForReadyRead(100);
    output += child.readAllStandardOutput();
  }
  ASSERT_TRUE(output.contains("holding")) << output.constData();
  child.kill();  // SIGKILL: nothing of the child runs after this
  ASSERT_TRUE(child.waitForFinished());
  QStringList acknowledged;
  // The child's output also holds the test framework's own lines, so only those with the prefix
  // count; 13 is its length with the blank.
  for (const QByteArray& line : output.split('\n'))
    if (line.startsWith("acknowledged ")) acknowledged << QString::fromLatin1(line.mid(13));
  EXPECT_EQ(acknowledged, (QStringList{"cam-0", "cam-1", "cam-2", "cam-3"}));
  // Matches both ways: no acknowledged row is missing, and no row of cam-4 to cam-7 was left by
  // the open group.
  EXPECT_EQ(JournalCameras(), acknowledged);
}

}  // namespace
}  // namespace vistrand::test
