/*
 * Checks the watcher that turns newly inserted alarm rows into rowWritten signals, against a real
 * SQLite database. SetUp creates the database and one DVR, then opens a separate writer
 * connection; each test builds its own watcher and calls poll() directly, so no timer decides when
 * rows are looked for.
 */
#include "host/demo/AlarmRowWatcher.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "hostdb/DatabaseAdministration.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::host {
namespace {

class AlarmRowWatcherTest : public test::ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    DatabaseAdministration::InitializeDatabase(kDatabase);
    // The returned id ties the inserted rows to the watcher, so it must be set before either is
    // used.
    dvr_ = DatabaseAdministration(kDatabase).AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Demo"), {});
    writer_.OpenOrFail(kDatabase);
  }
  void insert(const QString& camera, const QString& start) {
    writer_.Execute(QStringLiteral("usp_DVR_Alarms_Insert"),
                    {{QStringLiteral("@CmdIndex"), 1},
                     {QStringLiteral("@ID_DVR_Config"), QString::number(dvr_)},
                     {QStringLiteral("@CameraName"), camera},
                     {QStringLiteral("@StartTime"), start},
                     {QStringLiteral("@EndTime"), start},
                     {QStringLiteral("@Frames"), QStringLiteral("1")},
                     {QStringLiteral("@AlarmType"), QStringLiteral("Alarm")},
                     {QStringLiteral("@blnMotion"), QStringLiteral("0")}});
  }

  const QString kDatabase = QStringLiteral("sqlite:host.db");
  std::int32_t dvr_ = 0;
  DatabaseConnection writer_;
};

TEST_F(AlarmRowWatcherTest, ReportsEachNewRowOnceAndNotThoseBefore) {
  insert(QStringLiteral("Before"), QStringLiteral("03/04/2026 03:04:05 PM"));
  AlarmRowWatcher watcher(kDatabase, dvr_);
  QSignalSpy rows(&watcher, &AlarmRowWatcher::rowWritten);
  watcher.poll();
  EXPECT_EQ(rows.size(), 0);
  insert(QStringLiteral("Lobby"), QStringLiteral("03/04/2026 03:05:00 PM"));
  // Yard starts a second before Lobby but is inserted after it, so the expected order below is
  // that of insertion, not of start time.
  insert(QStringLiteral("Yard"), QStringLiteral("03/04/2026 03:04:59 PM"));
  watcher.poll();
  // The second poll finds nothing new; a watcher that forgot what it had reported would bring the
  // count to 4.
  watcher.poll();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows.at(0).at(1).toString(), QStringLiteral("Lobby"));
  EXPECT_EQ(rows.at(1).at(1).toString(), QStringLiteral("Yard"));
}

TEST_F(AlarmRowWatcherTest, AMissingDatabaseIsLoggedOnceAndNotFatal) {
  AlarmRowWatcher watcher(QStringLiteral("sqlite:absent-folder/none.db"), dvr_);
  watcher.poll();
  // A repeated failure must add no second log line, or every poll during an outage would fill the
  // log.
  watcher.poll();
  const QStringList errors = mainLogLines().filter(QStringLiteral("Vistrand demo, AlarmRowWatcher"));
  EXPECT_EQ(errors.size(), 1) << mainLogLines().join(u'\n').toStdString();
}

}  // namespace
}  // namespace vistrand::host
