#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "client/EventWait.h"
#include "watch/WatchedSite.h"

namespace vistrand::test {
namespace {

// The inode of path as /proc/locks names it: "MAJOR:MINOR:INODE" (hex device numbers).
QString LockedFileName(const QString& path) {
  struct stat info {};
  if (::stat(path.toLocal8Bit().constData(), &info) != 0) return {};
  return QStringLiteral("%1:%2:%3")
      .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
      .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
      .arg(info.st_ino);
}

// True when process pid holds a POSIX lock on path.
bool HoldsLock(qint64 pid, const QString& path) {
  const QString file = LockedFileName(path);
  QFile locks(QStringLiteral("/proc/locks"));
  if (file.isEmpty() || !locks.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QStringList fields = QString::fromLatin1(line).simplified().split(u' ');
    if (fields.size() >= 6 && fields[1] == u"POSIX" && fields[4] == QString::number(pid) && fields[5] == file)
      return true;
  }
  return false;
}

// The files of pid's descriptors whose name contains part.
QStringList OpenFiles(qint64 pid, const QString& part) {
  QStringList files;
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
    if (const QString target = QFile::symLinkTarget(fds.filePath(fd)); target.contains(part)) files << target;
  files.removeDuplicates();
  return files;
}

// Rows in one SQLite file, read by a connection of the test's own.
int CountRows(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  int rows = -1;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      rows = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

class JournalOwnershipTest : public WatchedSite {
 protected:
  QString journal() const { return pathOf(QStringLiteral("AlarmOutbox.db")); }
  qint64 servicePid() const { return service_.processId(); }

  void startSettled() {
    build(kLobbyOnly);
    startService();
    ASSERT_TRUE(serviceSaid(QStringLiteral("1 of 1 DVR(s) started"), 30000)) << serviceOutput().toStdString();
    ASSERT_TRUE(ws::WaitUntil([&] { return QFile::exists(journal() + QStringLiteral("-wal")); }, 20000));
    // Logged in (status exits 0 then), so that the DVR's reports reach the service.
    ASSERT_TRUE(ws::WaitUntil([&] { return status().exitCode == 0; }, 30000))
        << serviceOutput().toStdString();
  }

  // The service still holds its journal: its locks, and its files by their names.
  void expectJournalHeld() {
    EXPECT_TRUE(HoldsLock(servicePid(), journal())) << "no lock on " << journal().toStdString();
    EXPECT_TRUE(HoldsLock(servicePid(), journal() + QStringLiteral("-shm")));
    const QStringList files = OpenFiles(servicePid(), QStringLiteral("AlarmOutbox.db"));
    EXPECT_TRUE(files.contains(journal() + QStringLiteral("-wal"))) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.filter(QStringLiteral("(deleted)")).isEmpty()) << files.join(u' ').toStdString();
  }

  // The alarm set and reset of Lobby's channels first to last (one row each).
  void reportAlarms(int first, int last) {
    for (int channel = first; channel <= last; ++channel) {
      simulators_.front()->reportEvent(QStringLiteral("Alarm"), channel, QStringLiteral("Set"));
      simulators_.front()->reportEvent(QStringLiteral("Alarm"), channel, QStringLiteral("Reset"));
    }
  }
};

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

TEST_F(JournalOwnershipTest, TheOutboxToolBesideARunningServiceLeavesItsJournalWhole) {
  startSettled();
  // The host database locked by another program: the rows wait in the journal.
  sqlite3* host = nullptr;
  ASSERT_EQ(sqlite3_open(pathOf(QStringLiteral("host.db")).toUtf8().constData(), &host), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(host, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  reportAlarms(1, 6);
  int waiting = 0;
  ASSERT_TRUE(ws::WaitUntil(
      [&] {
        waiting = CountRows(journal(), "SELECT count(*) FROM outbox");
        return waiting >= 6;
      },
      20000))
      << waiting;
  for (int i = 0; i < 3; ++i) {
    const StatusRun list = tool({QStringLiteral("db"), QStringLiteral("outbox"), QStringLiteral("list")});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
  }
  expectJournalHeld();
  reportAlarms(7, 9);
  ws::WaitUntil([&] { return CountRows(journal(), "SELECT count(*) FROM outbox") >= waiting + 3; }, 20000);
  waiting = CountRows(journal(), "SELECT count(*) FROM outbox");

  service_.kill();  // SIGKILL: nothing is delivered, nothing cleaned up
  service_.waitForFinished();
  sqlite3_exec(host, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(host);
  output_.clear();
  startService();
  const QString keys = QStringLiteral("SELECT count(DISTINCT delivery_key) FROM dvr_alarms");
  EXPECT_TRUE(ws::WaitUntil(
      [&] { return CountRows(pathOf(QStringLiteral("host.db")), keys.toUtf8().constData()) >= waiting; },
      30000))
      << serviceOutput().toStdString();
  EXPECT_EQ(CountRows(pathOf(QStringLiteral("host.db")), "SELECT count(*) FROM dvr_alarms"), waiting);
  EXPECT_EQ(CountRows(pathOf(QStringLiteral("host.db")), keys.toUtf8().constData()), waiting);
}

}  // namespace
}  // namespace vistrand::test
