/*
 * Runs the real service against simulated DVRs and checks that alarm rows survive whatever happens
 * to its journal, the SQLite file AlarmOutbox.db. Rows go from a reported alarm into the journal
 * and from there to host.db; each test blocks one of these steps by a lock, a corrupt file, a
 * read-only mount or a full disk, and then compares row counts, status texts and log lines. Locks
 * and open files are read from /proc, so the checks need Linux. The fixtures share one service
 * process, which has to be settled or confined before alarms are reported.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "client/EventWait.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "watch/WatchedSite.h"

namespace vistrand::test {
namespace {

// True when process pid holds a POSIX lock on path. Read from the fdinfo of the
// process's own descriptors of the file: /proc/locks is one list for the whole
// machine, and a read of it while other processes lock and unlock may skip lines.
bool HoldsLock(qint64 pid, const QString& path) {
  // The target must equal path exactly, so a descriptor of a file since deleted, which Linux shows
  // with " (deleted)" behind the name, does not count. A process that is gone or may not be read
  // gives false.
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
    if (QFile::symLinkTarget(fds.filePath(fd)) != path) continue;
    QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
    if (!info.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : info.readAll().split('\n')) {
      const QStringList fields = QString::fromLatin1(line).simplified().split(u' ');
      // A lock line reads like "lock: 1: POSIX ADVISORY READ 4242 08:01:77 0 EOF"; split at the
      // blanks, field 2 is the kind and field 5 the owner's pid.
      if (fields.size() >= 6 && fields[0] == u"lock:" && fields[2] == u"POSIX" &&
          fields[5] == QString::number(pid))
        return true;
    }
  }
  return false;
}

// The files of pid's descriptors whose name contains part.
QStringList OpenFiles(qint64 pid, const QString& part) {
  QStringList files;
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  // QDir::System is needed here: without it Qt leaves out links whose target does not exist, and
  // those are the deleted files that expectJournalHeld() looks for.
  for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
    if (const QString target = QFile::symLinkTarget(fds.filePath(fd)); target.contains(part)) files << target;
  files.removeDuplicates();
  return files;
}

// Rows in one SQLite file, read by a connection of the test's own.
int CountRows(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  // Stays -1 when the file cannot be opened or the query fails, which keeps a missing table apart
  // from an empty one and lets a polling caller simply try again.
  int rows = -1;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // Waits up to 2 s for a lock of the service or of the test itself before the query fails as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      rows = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
  }
  // SQLite wants the handle closed even after a failed open; finalizing a null statement and
  // closing a null handle do nothing.
  sqlite3_close(db);
  return rows;
}

// A site with one DVR whose service is known to hold its journal, and the check that it still
// does. Tests call startSettled() first, disturb the journal, and then ask expectJournalHeld() or
// count rows.
class JournalOwnershipTest : public WatchedSite {
 protected:
  QString journal() const { return pathOf(QStringLiteral("AlarmOutbox.db")); }
  qint64 servicePid() const { return service_.processId(); }

  void startSettled() {
    build(kLobbyOnly);
    startService();
    ASSERT_TRUE(serviceSaid(QStringLiteral("1 of 1 DVR(s) started"), 30000)) << serviceOutput().toStdString();
    // SQLite makes the -wal file when a journal in WAL mode is first used, so its presence shows
    // that the service has the journal open.
    ASSERT_TRUE(ws::WaitUntil([&] { return QFile::exists(journal() + QStringLiteral("-wal")); }, 20000));
    // Logged in (status exits 0 then), so that the DVR's reports reach the service.
    ASSERT_TRUE(ws::WaitUntil([&] { return status().exitCode == 0; }, 30000))
        << serviceOutput().toStdString();
  }

  // The service still holds its journal: its locks, and its files by their names.
  void expectJournalHeld() {
    // In WAL mode an open SQLite connection keeps shared locks on the database and on its -shm
    // file. POSIX locks belong to the process: closing any descriptor of the file, even an
    // unrelated one, drops them all. A lost lock therefore shows here although the service still
    // seems to work.
    EXPECT_TRUE(HoldsLock(servicePid(), journal())) << "no lock on " << journal().toStdString();
    EXPECT_TRUE(HoldsLock(servicePid(), journal() + QStringLiteral("-shm")));
    const QStringList files = OpenFiles(servicePid(), QStringLiteral("AlarmOutbox.db"));
    EXPECT_TRUE(files.contains(journal() + QStringLiteral("-wal"))) << files.join(u' ').toStdString();
    // A program that takes itself for the last user of the database removes the -wal file on
    // closing. The service would then go on writing to a file without a name, and its rows would
    // be gone with the process.
    EXPECT_TRUE(files.filter(QStringLiteral("(deleted)")).isEmpty()) << files.join(u' ').toStdString();
  }
};

// Starts the program a second time in both ways, as run and as dbus. Each must exit with 1 and
// name the pid of the first, which afterwards still has its locks and its DVR link.
TEST_F(JournalOwnershipTest, ASecondRunOnTheSameFolderIsRefusedAndTakesNothingFromTheFirst) {
  startSettled();
  for (const QStringList& second : {QStringList{QStringLiteral("run"), QStringLiteral("--config"),
                                                pathOf(QStringLiteral("vistrand.ini"))},
                                    QStringList{QStringLiteral("dbus"), QStringLiteral("--session")}}) {
    const StatusRun run = tool(second);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("is in use by process ") + QString::number(servicePid())))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("nothing started"))) << run.err.toStdString();
  }
  expectJournalHeld();
  const StatusRun status = this->status();
  EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
  EXPECT_FALSE(serviceOutput().contains(QStringLiteral("Form Closed")));
}

// Strands rows in the journal, runs list, retry and backup beside the service, kills it, and
// checks that the next start delivers each row once.
TEST_F(JournalOwnershipTest, TheOutboxToolBesideARunningServiceLeavesItsJournalWhole) {
  startSettled();
  // The host database locked by another program: the rows wait in the journal.
  sqlite3* host = nullptr;
  ASSERT_EQ(sqlite3_open(pathOf(QStringLiteral("host.db")).toUtf8().constData(), &host), SQLITE_OK);
  // Keeps other writers out of host.db until the ROLLBACK after the kill, so the number of waiting
  // rows cannot shrink while the tool is tried.
  ASSERT_EQ(sqlite3_exec(host, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  reportAlarms(1, 6);
  int waiting = 0;
  ASSERT_TRUE(ws::WaitUntil(
      [&] {
        // The exact number is kept, not just "at least 6", because the tool's listings below must
        // name the same one.
        waiting = CountRows(journal(), "SELECT count(*) FROM outbox");
        return waiting >= 6;
      },
      20000))
      << waiting;
  // The tool asks the service, which answers from its own journal and view.
  for (int i = 0; i < 3; ++i) {
    // Each round is a new process that starts and ends beside the service; the unchanged number
    // shows that listing takes no row away.
    const StatusRun list = tool({QStringLiteral("db"), QStringLiteral("outbox"), QStringLiteral("list")});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral(": %1 rows waiting").arg(waiting)))
        << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("the service (process %1): journal writable, 0 rows held in "
                                                 "memory, 0 rows lost")
                                      .arg(servicePid())))
        << list.out.toStdString();
  }
  // The host database is still locked, so this retry can empty nothing: the backup below must find
  // the same number of rows.
  const StatusRun retry = tool(
      {QStringLiteral("db"), QStringLiteral("outbox"), QStringLiteral("retry"), QStringLiteral("--all")});
  EXPECT_EQ(retry.exitCode, 0) << retry.err.toStdString();
  EXPECT_TRUE(retry.out.contains(QStringLiteral("the service delivers them now"))) << retry.out.toStdString();
  const StatusRun direct = tool({QStringLiteral("db"), QStringLiteral("outbox"), QStringLiteral("list"),
                                 QStringLiteral("--journal"), journal()});
  EXPECT_EQ(direct.exitCode, 0) << direct.err.toStdString();
  EXPECT_FALSE(direct.out.contains(QStringLiteral("the service"))) << "a named file is read directly";
  const QString copy = pathOf(QStringLiteral("backup.db"));
  const StatusRun backup =
      tool({QStringLiteral("db"), QStringLiteral("outbox"), QStringLiteral("backup"), copy});
  EXPECT_EQ(backup.exitCode, 0) << backup.err.toStdString();
  EXPECT_TRUE(backup.out.contains(QStringLiteral(": %1 rows waiting").arg(waiting)))
      << backup.out.toStdString();
  const StatusRun listCopy = tool({QStringLiteral("db"), QStringLiteral("outbox"), QStringLiteral("list"),
                                   QStringLiteral("--waiting"), QStringLiteral("--journal"), copy});
  // Every waiting row is listed with its insert call, so the calls counted in the copy must equal
  // the rows waiting in the journal.
  EXPECT_EQ(listCopy.out.count(QStringLiteral("usp_DVR_Alarms_Insert @CmdIndex=1")), waiting)
      << listCopy.out.toStdString();
  // Checked after all the tool's runs, among them the direct one, which opened the service's file
  // from another process.
  expectJournalHeld();
  reportAlarms(7, 9);
  // Three more alarms show that the service still writes to the journal it held. The number is
  // then read anew, as the rows the next start has to deliver.
  ws::WaitUntil([&] { return CountRows(journal(), "SELECT count(*) FROM outbox") >= waiting + 3; }, 20000);
  waiting = CountRows(journal(), "SELECT count(*) FROM outbox");

  service_.kill();  // SIGKILL: nothing is delivered, nothing cleaned up
  service_.waitForFinished();
  // The lock goes only after the kill, so the waiting rows in host.db can come from the restarted
  // service alone.
  sqlite3_exec(host, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(host);
  output_.clear();
  startService();
  const QString keys = QStringLiteral("SELECT count(DISTINCT delivery_key) FROM dvr_alarms");
  EXPECT_TRUE(ws::WaitUntil(
      [&] { return CountRows(pathOf(QStringLiteral("host.db")), keys.toUtf8().constData()) >= waiting; },
      30000))
      << serviceOutput().toStdString();
  // Distinct keys show that nothing is lost, the plain count that nothing came twice: with 9 rows
  // waiting, 10 rows under 9 keys would pass the wait above and fail here.
  EXPECT_EQ(CountRows(pathOf(QStringLiteral("host.db")), "SELECT count(*) FROM dvr_alarms"), waiting);
  EXPECT_EQ(CountRows(pathOf(QStringLiteral("host.db")), keys.toUtf8().constData()), waiting);
}

// ---------------------------------------------------------------- a journal that cannot serve

TEST_F(JournalOwnershipTest, ACorruptJournalIsSetAsideAndTheServiceStartsOnAFreshOne) {
  build(kLobbyOnly);
  // Written before the start, and without the header of an SQLite file, so SQLite reports "file is
  // not a database" at the first use.
  writeFile(QStringLiteral("AlarmOutbox.db"), QByteArray(8192, '\x17'));
  startService();
  ASSERT_TRUE(serviceSaid(QStringLiteral("1 of 1 DVR(s) started"), 30000)) << serviceOutput().toStdString();
  const QString said = serviceOutput();
  EXPECT_TRUE(said.contains(QStringLiteral("vistrand: warning: the alarm-row journal ") + journal() +
                            QStringLiteral(" was corrupt (file is not a database); it is set aside as ") +
                            journal() + QStringLiteral(".corrupt-")))
      << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("vistrand db outbox list --waiting --journal ")));
  const QStringList aside = QDir(folder()).entryList({QStringLiteral("AlarmOutbox.db.corrupt-*")});
  // Exactly one file set aside: a second would mean that the fresh journal was taken for corrupt
  // too.
  ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("was corrupt")).size(), 1);
  // The fresh journal takes the rows.
  ASSERT_TRUE(ws::WaitUntil([&] { return status().exitCode == 0; }, 30000));
  reportAlarms(1, 2);
  EXPECT_TRUE(ws::WaitUntil(
      [&] { return CountRows(pathOf(QStringLiteral("host.db")), "SELECT count(*) FROM dvr_alarms") == 2; },
      20000));
}

TEST_F(JournalOwnershipTest, AJournalLockedByAnotherProgramHoldsTheRowsUntilItIsFree) {
  startSettled();
  sqlite3* locker = nullptr;
  ASSERT_EQ(sqlite3_open(journal().toUtf8().constData(), &locker), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once but leaves readers alone, so the service can
  // still read its journal and only its writes fail.
  ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  reportAlarms(1, 3);
  StatusRun held;
  EXPECT_TRUE(ws::WaitUntil(
      [&] {
        // Alarms 1 to 3 give one row each, hence 3 rows held. The last status is kept for the
        // failure text.
        held = status();
        return held.out.contains(QStringLiteral("journal: holding rows in memory, 3 rows held in memory"));
      },
      20000))
      << held.out.toStdString();
  sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(locker);
  EXPECT_TRUE(ws::WaitUntil(
      [&] { return CountRows(pathOf(QStringLiteral("host.db")), "SELECT count(*) FROM dvr_alarms") == 3; },
      30000))
      << serviceOutput().toStdString();
  EXPECT_TRUE(status().out.contains(QStringLiteral("journal: writable, 0 rows held in memory, 0 rows lost")));
  // Three rows met the lock, yet one line is expected for the change to memory and one for the way
  // back: the log tells of the state, not of each row.
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("cannot take alarm rows; they are held in memory")).size(),
            1);
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("takes alarm rows again; 3 rows held in memory")).size(), 1);
  EXPECT_TRUE(mainLogLines().filter(QStringLiteral("Database access error 8")).isEmpty());
}

// The service started in a mount namespace of its own, after script has changed its mounts.
class ConfinedServiceTest : public JournalOwnershipTest {
 protected:
  void SetUp() override {
    JournalOwnershipTest::SetUp();
    // Mounts of its own need root (CAP_SYS_ADMIN), as the suite runs on the build machines.
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
      GTEST_SKIP() << "unshare -m is not permitted here";
  }
  // Runs script, then the service, in one new mount namespace. The program and its configuration
  // reach sh as $0 and $1, so their paths need no quoting, and && keeps the service from starting
  // when a mount failed. Because unshare and the shell's exec replace their process instead of
  // starting a child, service_.processId() is the pid of the service itself.
  void startConfined(const QString& script, const QString& home) {
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("VISTRAND_HOME"), home);
    service_.setProcessEnvironment(env);
    service_.setProcessChannelMode(QProcess::MergedChannels);
    service_.start(QStringLiteral("unshare"),
                   {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                    script + QStringLiteral(" && exec \"$0\" run --config \"$1\""),
                    QStringLiteral(VISTRAND_PROGRAM), pathOf(QStringLiteral("vistrand.ini"))});
    ASSERT_TRUE(service_.waitForStarted());
  }
};

TEST_F(ConfinedServiceTest, AReadOnlyJournalRefusesTheStartSayingWhatToDo) {
  build(kLobbyOnly);
  // Puts one row into the journal. The temporary closes it at the end of the statement, before the
  // service starts.
  OutboxJournal(journal()).Append(QStringLiteral("usp_DVR_Alarms_Insert"), 1, {});
  // Binds the file onto itself to make it a mount of its own, which the second step can then turn
  // read-only. File permissions would not do, since root writes in spite of them. Only the
  // service's namespace is affected.
  startConfined(
      QStringLiteral("mount --bind \"%1\" \"%1\" && mount -o remount,ro,bind \"%1\"").arg(journal()),
      folder());
  ASSERT_TRUE(ws::WaitUntil([&] { return service_.state() == QProcess::NotRunning; }, 30000))
      << serviceOutput().toStdString();
  const QString said = serviceOutput();
  EXPECT_EQ(service_.exitCode(), 1) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("vistrand: the alarm-row journal ") + journal() +
                            QStringLiteral(" cannot be used: ")))
      << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("readonly"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("and start again; nothing started"))) << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("DVR(s) started")));
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("cannot be used")).size(), 1);
  // Opened from the test's namespace, where the file was never read-only.
  EXPECT_EQ(OutboxJournal(journal()).WaitingCount(), 1) << "the row it held is still there";
}

TEST_F(ConfinedServiceTest, AFullDiskHoldsTheRowsInMemoryUntilThereIsRoomAgain) {
  build(kLobbyOnly);
  // The program folder on a 1 MiB file system; the host database and the key stay outside.
  QFile file(pathOf(QStringLiteral("vistrand.ini")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray text = file.readAll();
  file.close();
  // With host.db on the full disk the delivery would fail as well, and the test could not tell
  // which of the two held the rows up.
  text.replace("sqlite:host.db", "sqlite:" + pathOf(QStringLiteral("host.db")).toUtf8())
      .replace("key_file=vistrand.key", "key_file=" + pathOf(QStringLiteral("vistrand.key")).toUtf8());
  writeFile(QStringLiteral("vistrand.ini"), text);
  const QString tiny = pathOf(QStringLiteral("tiny"));
  ASSERT_TRUE(QDir().mkdir(tiny));
  startConfined(QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"%1\"").arg(tiny), tiny);
  ASSERT_TRUE(serviceSaid(QStringLiteral("1 of 1 DVR(s) started"), 30000)) << serviceOutput().toStdString();
  // The service's file system, as the test reaches it.
  const QString seen = QStringLiteral("/proc/%1/root%2").arg(servicePid()).arg(tiny);
  // Asks for the status with the home folder as seen through /proc, because the command itself
  // runs outside the service's namespace.
  const auto statusOf = [&] {
    QProcess command;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("VISTRAND_HOME"), seen);
    command.setProcessEnvironment(env);
    command.start(QStringLiteral(VISTRAND_PROGRAM), {QStringLiteral("status")});
    command.waitForFinished(20000);
    return QString::fromUtf8(command.readAllStandardOutput());
  };
  ASSERT_TRUE(ws::WaitUntil([&] { return statusOf().contains(QStringLiteral("logged in")); }, 30000));
  // One row passes through while there is room; it is the 1 in the 4 rows expected at the end.
  reportAlarms(1, 1);
  ASSERT_TRUE(ws::WaitUntil(
      [&] { return CountRows(pathOf(QStringLiteral("host.db")), "SELECT count(*) FROM dvr_alarms") == 1; },
      20000));

  QFile filler(seen + QStringLiteral("/filler"));
  ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
  // The flush belongs to the condition: QFile buffers what is written, so a full disk may show
  // only when the buffer goes out. The file stays after closing and keeps the space taken.
  while (filler.write(QByteArray(4096, 'f')) > 0 && filler.flush()) {
  }
  filler.close();
  reportAlarms(2, 4);
  QString state;
  EXPECT_TRUE(ws::WaitUntil(
      [&] {
        state = statusOf();
        return state.contains(
            QStringLiteral("journal: holding rows in memory, 3 rows held in memory, 0 rows lost"));
      },
      20000))
      << state.toStdString();

  // Room again: the 3 rows held in memory join the one delivered before, which makes 4.
  ASSERT_TRUE(QFile::remove(seen + QStringLiteral("/filler")));
  EXPECT_TRUE(ws::WaitUntil(
      [&] { return CountRows(pathOf(QStringLiteral("host.db")), "SELECT count(*) FROM dvr_alarms") == 4; },
      30000))
      << serviceOutput().toStdString();
  state = statusOf();
  EXPECT_TRUE(state.contains(QStringLiteral("journal: writable, 0 rows held in memory, 0 rows lost")))
      << state.toStdString();
  // Read while the service still runs, as the way through /proc ends with its process.
  const QStringList log = linesOf(seen + QStringLiteral("/DebugUnitdesk.log"));
  EXPECT_TRUE(log.filter(QStringLiteral("Database access error 8")).isEmpty())
      << log.join(u'\n').toStdString();
  EXPECT_EQ(log.filter(QStringLiteral("takes alarm rows again; 3 rows held in memory are written")).size(), 1)
      << log.join(u'\n').toStdString();
}

}  // namespace
}  // namespace vistrand::test
