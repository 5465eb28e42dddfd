/*
 * Drives the outbox from its journal file to the host database, on SQLite and PostgreSQL, through
 * outages, stops and a killed process. A test points an outbox at a host with Start(), puts rows
 * in with Queue(), which also returns the text the host should store, and compares that list with
 * StoredRows() once WaitUntilDelivered() succeeds. Delivery runs on the outbox's own thread, so
 * outages are observed by polling the log. The journal file is what outbox, restarted outbox and
 * child process share, and the delivery keys derive from the row numbers in it.
 */
#include "hostdb/outbox/AlarmOutbox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <cstdio>

#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseTestFixture.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "hostdb/outbox/OutboxTestSupport.h"

namespace vistrand::test {
namespace {

// An upper limit, not a delay: a wait ends at the first poll that finds its condition true, so a
// generous value costs time only when a test fails.
constexpr auto kPatience = std::chrono::seconds(20);

// Waits until condition holds, at most kPatience; true when it did.
template <typename Condition>
bool Eventually(Condition condition) {
  // The steady clock keeps a change of the system time from stretching or cutting the wait. The
  // condition is tested before the deadline, so it runs at least once.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QThread::msleep(20);
  }
  return true;
}

// The outbox with its writer thread against the scratch host database, faults
// made by the real servers.
class AlarmOutboxTest : public DatabaseTestFixture {
 protected:
  // The outbox goes first because its destructor still delivers rows and writes log lines, which
  // need what the base fixture takes down.
  void TearDown() override {
    outbox.reset();
    DatabaseTestFixture::TearDown();
  }
  QString journalPath() const { return pathOf(QStringLiteral("AlarmOutbox.db")); }
  void Start(const QString& host) {
    // The new outbox is constructed before the assignment destroys an old one, so a test that
    // restarts calls outbox.reset() first; otherwise two would have the same journal open.
    outbox = std::make_unique<AlarmOutbox>(host, journalPath(), QuickTiming());
  }
  // Queues count rows cam-<first>… and returns how the host will store them.
  QStringList Queue(int first, int count) {
    QStringList expected;
    // A second connection to the outbox's journal, used here just to compute delivery keys.
    OutboxJournal journal(journalPath());
    for (int i = first; i < first + count; ++i) {
      const QString camera = QStringLiteral("cam-%1").arg(i);
      EXPECT_TRUE(outbox->Enqueue(kAlarmInsert, 1, AlarmRowParameters(camera, i)));
      // Journal rows count from 1 while cameras count from 0, so cam-i has key number i + 1. This
      // holds for a journal that began empty and calls that continue without a gap: Queue(0, 3)
      // then Queue(3, 5) gives cam-3 the number 4 and cam-7 the number 8.
      expected << camera + u'|' + journal.DeliveryKey(i + 1);
    }
    return expected;
  }
  bool FirstFailureLogged() {
    return Eventually([&] {
      return !logLinesWith(QStringLiteral("alarm rows cannot be delivered to the host database")).isEmpty();
    });
  }
  // The count is part of the text searched for, so a recovery that reports another number of rows
  // times out and returns false.
  bool RecoveryLogged(int rows) {
    return Eventually([&] {
      return !logLinesWith(
                  QStringLiteral("Vistrand, AlarmOutbox() delivered %1 rows after an outage of").arg(rows))
                  .isEmpty();
    });
  }
  // The PostgreSQL server ends every session of the scratch database.
  bool EndSessions() {
    // Excluding pg_backend_pid() keeps the statement from ending the session that runs it.
    return ScratchDatabase::RunOnServer(
        *ScratchDatabase::PostgresServer(),
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                       "WHERE datname = '%1' AND pid <> pg_backend_pid()")
            .arg(scratch().databaseName()));
  }
  bool AlterScratch(const QString& setting) {
    return ScratchDatabase::RunOnServer(
        *ScratchDatabase::PostgresServer(),
        QStringLiteral("ALTER DATABASE %1 %2").arg(scratch().databaseName(), setting));
  }

  std::unique_ptr<AlarmOutbox> outbox;
};

TEST_P(AlarmOutboxTest, RowsQueuedAtOnceReachTheHostInOrder) {
  Start(connectionString());
  const QStringList expected = Queue(0, 30);
  ASSERT_TRUE(outbox->WaitUntilDelivered(kPatience));
  EXPECT_EQ(StoredRows(connectionString()), expected);
  EXPECT_TRUE(logLinesWith(QStringLiteral("AlarmOutbox() ???")).isEmpty()) << "no outage, no failure line";
}

TEST_P(AlarmOutboxTest, AStopDeliversWhatWaitsWhileTheDatabaseTakesIt) {
  QStringList expected;
  {
    // Rows are appended straight to the journal, with no outbox running, so all 250 are waiting
    // when it starts. The block closes this connection before that.
    OutboxJournal journal(journalPath());
    for (int i = 0; i < 250; ++i) {
      const QString camera = QStringLiteral("cam-%1").arg(i);
      expected << camera + u'|' +
                      journal.DeliveryKey(journal.Append(kAlarmInsert, 1, AlarmRowParameters(camera, i)));
    }
  }
  Start(connectionString());
  outbox.reset();  // at once: the stop itself delivers them
  EXPECT_EQ(StoredRows(connectionString()), expected);
  EXPECT_EQ(OutboxJournal(journalPath()).WaitingCount(), 0);
  EXPECT_TRUE(logLinesWith(QStringLiteral("they are delivered after the next start")).isEmpty());
}

TEST_P(AlarmOutboxTest, RowsWaitingAtStopAreCountedAndDeliveredByTheNextStart) {
  Start(QStringLiteral("sqlite:") + pathOf(QStringLiteral("missing.db")));  // no host to deliver to
  const QStringList expected = Queue(0, 2);
  outbox.reset();
  EXPECT_EQ(logLinesWith(
                QStringLiteral("2 alarm rows wait in the journal; they are delivered after the next start"))
                .size(),
            1);
  Start(connectionString());
  // Read without polling, so the line has to be written by the time the constructor returns.
  EXPECT_EQ(logLinesWith(QStringLiteral("2 alarm rows from an earlier run wait in the journal")).size(), 1);
  ASSERT_TRUE(outbox->WaitUntilDelivered(kPatience));
  EXPECT_EQ(StoredRows(connectionString()), expected);
}

INSTANTIATE_TEST_SUITE_P(Backends, AlarmOutboxTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

// A suite of its own, so that its test can be instantiated for SQLite alone.
class SqliteOutageTest : public AlarmOutboxTest {};

TEST_P(SqliteOutageTest, WhileAnotherConnectionHoldsTheLockRowsWaitAndThenArriveInOrder) {
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(qPrintable(ConnectionString::Parse(connectionString()).sqlitePath()), &holder),
            SQLITE_OK);
  // The lock is taken before the outbox starts, so its first delivery already fails and all five
  // rows are still waiting below.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  Start(connectionString());
  const QStringList expected = Queue(0, 5);
  EXPECT_TRUE(FirstFailureLogged());
  EXPECT_EQ(outbox->Waiting(), 5);
  ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(holder);
  ASSERT_TRUE(outbox->WaitUntilDelivered(kPatience));
  EXPECT_EQ(StoredRows(connectionString()), expected);
  EXPECT_TRUE(RecoveryLogged(5));
  EXPECT_EQ(logLinesWith(QStringLiteral("alarm rows cannot be delivered")).size(), 1) << "said once";
}

INSTANTIATE_TEST_SUITE_P(Backends, SqliteOutageTest, ::testing::Values(DatabaseKind::Sqlite), KindTestName);

class PostgresOutageTest : public AlarmOutboxTest {};

TEST_P(PostgresOutageTest, WhileTheServerRefusesSessionsRowsWaitAndThenArriveInOrder) {
  Start(connectionString());
  const QStringList early = Queue(0, 3);
  // The first three rows must arrive before the outage, so that it breaks a working delivery and
  // the counts of 5 below cover just the late rows.
  ASSERT_TRUE(outbox->WaitUntilDelivered(kPatience));
  // New sessions are refused before the existing ones are ended. In the other order the outbox
  // could reconnect in between and keep delivering, since this setting leaves open sessions alone.
  ASSERT_TRUE(AlterScratch(QStringLiteral("ALLOW_CONNECTIONS false")));
  ASSERT_TRUE(EndSessions());
  const QStringList late = Queue(3, 5);
  EXPECT_TRUE(FirstFailureLogged());
  EXPECT_EQ(outbox->Waiting(), 5);
  ASSERT_TRUE(AlterScratch(QStringLiteral("ALLOW_CONNECTIONS true")));
  ASSERT_TRUE(outbox->WaitUntilDelivered(kPatience));
  EXPECT_EQ(StoredRows(connectionString()), early + late);
  EXPECT_TRUE(RecoveryLogged(5));
}

TEST_P(PostgresOutageTest, WhileTheDatabaseRefusesWritesRowsWaitAndNoneIsSetAside) {
  // Set before the start, so the outbox's first session is already read-only: it can connect, but
  // its inserts are refused.
  ASSERT_TRUE(AlterScratch(QStringLiteral("SET default_transaction_read_only = on")));
  Start(connectionString());
  const QStringList expected = Queue(0, 3);
  EXPECT_TRUE(FirstFailureLogged());
  EXPECT_EQ(outbox->Waiting(), 3);
  ASSERT_TRUE(AlterScratch(QStringLiteral("SET default_transaction_read_only = off")));
  ASSERT_TRUE(EndSessions());  // the setting holds for new sessions
  ASSERT_TRUE(outbox->WaitUntilDelivered(kPatience));
  EXPECT_EQ(StoredRows(connectionString()), expected);
  // A refused write here counts as an outage of the database, not as a fault of the row, so no row
  // may land among the dead letters.
  EXPECT_TRUE(OutboxJournal(journalPath()).DeadLetters().empty());
  EXPECT_TRUE(RecoveryLogged(3));
}

INSTANTIATE_TEST_SUITE_P(Backends, PostgresOutageTest, ::testing::Values(DatabaseKind::PostgreSql),
                         KindTestName);

// ---------------------------------------------------------------- a killed process

const char kChildJournal[] = "VISTRAND_OUTBOX_CHILD_JOURNAL";
// Shared by the child, which queues this many rows, and the parent, which expects them in the log
// line and at the host.
constexpr int kChildRows = 20;

// Runs only as the child of the test below: queues rows for a host that is not
// there, says so, and waits to be killed.
TEST(OutboxKilledChild, QueuesRowsAndWaitsToBeKilled) {
  const QString journal = qEnvironmentVariable(kChildJournal);
  if (journal.isEmpty()) GTEST_SKIP() << "runs only as the child of the killed-process test";
  // The host path is the journal's path with a suffix, a file nobody creates, so the rows stay in
  // the journal for the parent.
  AlarmOutbox outbox(QStringLiteral("sqlite:") + journal + QStringLiteral(".missing-host"), journal,
                     QuickTiming());
  for (int i = 0; i < kChildRows; ++i)
    ASSERT_TRUE(outbox.Enqueue(kAlarmInsert, 1, AlarmRowParameters(QStringLiteral("cam-%1").arg(i), i)));
  outbox.Flush();  // on disk before it says so
  std::fputs("queued\n", stdout);
  std::fflush(stdout);
  // Longer than the parent's patience, so the kill arrives before the outbox's destructor can run
  // an orderly stop; it also ends a child whose parent is gone.
  QThread::sleep(60);
}

TEST_P(AlarmOutboxTest, RowsOfAKilledProcessAreDeliveredByTheNextStartInOrder) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kChildJournal), journalPath());
  child.setProcessEnvironment(environment);
  // The child is this same test program, filtered down to the one test that the environment
  // variable enables.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=OutboxKilledChild.QueuesRowsAndWaitsToBeKilled")});
  ASSERT_TRUE(child.waitForStarted());
  // Also ends when the child has exited, so an early failure there isn't waited out; the state
  // check that follows tells the two outcomes apart.
  ASSERT_TRUE(Eventually([&] {
    child.waitForReadyRead(100);
    return child.readAllStandardOutput().contains("queued") || child.state() == QProcess::NotRunning;
  }));
  ASSERT_EQ(child.state(), QProcess::Running);
  child.kill();  // SIGKILL: nothing of the child runs after this
  ASSERT_TRUE(child.waitForFinished());
  // Confirms that the child died from the kill and did not finish normally, which would have run
  // the outbox's destructor.
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

  Start(connectionString());
  EXPECT_EQ(
      logLinesWith(QStringLiteral("%1 alarm rows from an earlier run wait in the journal").arg(kChildRows))
          .size(),
      1);
  ASSERT_TRUE(outbox->WaitUntilDelivered(kPatience));
  QStringList expected;
  OutboxJournal journal(journalPath());
  for (int i = 0; i < kChildRows; ++i)
    expected << QStringLiteral("cam-%1|").arg(i) + journal.DeliveryKey(i + 1);
  EXPECT_EQ(StoredRows(connectionString()), expected);
}

}  // namespace
}  // namespace vistrand::test
