/*
 * Runs a server object on a SQLite host database and checks what an alert leaves behind: the event
 * a workstation receives, the alarm row and the main log lines. Alerts take camera names and
 * addresses from the server's directory, which is read again in the background, so a test that
 * changes them in the database has to let a refresh finish before its next alert. NextEvent takes
 * the waiting events, so an alert's event is read before the next alert is raised. A derived
 * fixture repeats the look-up on a database that gives no camera list.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "alarms/AlarmRowReader.h"
#include "client/EventWait.h"
#include "foundation/Constants.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseState.h"
#include "server/WorkstationDvrFixture.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// The server object's host alerts as the window and the host call them.
class HostAlertsTest : public WorkstationDvrFixture {
 protected:
  // The kind is fixed to SQLite because the tests open the database file themselves, to change
  // rows or to hold its lock.
  HostAlertsTest() : WorkstationDvrFixture(DatabaseKind::Sqlite) {}
  QString HostDatabasePath() const { return ConnectionString::Parse(ConnectionString()).sqlitePath(); }
  QStringList MainLogLinesWith(const QString& text) const { return mainLogLines().filter(text); }
  // ASSERT needs a void function, and its return leaves only this helper: the test goes on after a
  // failed open. The statement itself is checked with EXPECT, so that the connection is closed
  // after a failure too.
  void RunOnHostDatabase(const char* sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(qPrintable(HostDatabasePath()), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // Leaves out field 0 and keeps up to nine after it: 0 is the event number, 1 the time, 2 the
  // address, 5 the text, 6 the duration. Without an event the list is empty, and value(n) then
  // gives an empty string instead of failing on the index.
  QStringList NextEvent() {
    if (!WaitForEvents(1)) return {};
    return EventFields(TakeEvents().first()).mid(1, 9);
  }
};

TEST_F(HostAlertsTest, AStoredAlertLooksUpItsCameraAndSpansMidnight) {
  // The end is the start plus the duration: 23:59:58 and 5 s give 00:00:03 on the next day, here
  // also in the next year.
  EXPECT_TRUE(server->GenerateAlert(1, QStringLiteral("12/31/2009 23:59:58"), 5, QStringLiteral("Alarm"),
                                    10312, true));
  EXPECT_EQ(NextEvent(), (QStringList{"10312", "2009/12/31 23:59:58", "ADDR-7-CAM-001", "Lobby", "127.0.0.1",
                                      "input 1", "5", "", ""}));
  EXPECT_EQ(AlarmRows(dvrId),
            QStringList{QStringLiteral("Entrance|2009-12-31 23:59:58|2010-01-01 00:00:03|Alarm|0")});
  EXPECT_EQ(server->CameraGlobalAddressID(), QStringLiteral("ADDR-7-CAM-001"));
}

TEST_F(HostAlertsTest, TheEventTextAndDurationFollowTheAlertNumber) {
  // The same camera and the same 7 s go in each time, so the differences come from the number
  // alone: 10334 drops the duration, 10312 names the input instead of the camera, and 10324 gives
  // the bare camera name.
  const struct {
    std::int32_t alert;
    QString text;
    QString duration;
  } cases[] = {
      {10334, QStringLiteral("camera Stairs"), QString()},
      {10312, QStringLiteral("input 3"), QStringLiteral("7")},
      {10324, QStringLiteral("Stairs"), QStringLiteral("7")},
      {10309, QStringLiteral("camera Stairs"), QStringLiteral("7")},
      {12345, QStringLiteral("camera Stairs"), QStringLiteral("7")},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(server->GenerateAlert(3, QStringLiteral("01/02/2010 08:00:00"), 7, QStringLiteral("Alarm"),
                                      c.alert, false));
    const QStringList event = NextEvent();
    EXPECT_EQ(event.value(0), QString::number(c.alert));
    EXPECT_EQ(event.value(5), c.text) << c.alert;
    EXPECT_EQ(event.value(6), c.duration) << c.alert;
  }
  EXPECT_TRUE(AlarmRows(dvrId).isEmpty()) << "nothing asked to be stored";
}

TEST_F(HostAlertsTest, WhileTheDatabaseIsLockedTheAlertKeepsItsNamesAndItsRowWaits) {
  // Another program holds the host database: no look-up or insert could be made now.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(qPrintable(HostDatabasePath()), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The lock is still held here, so the names in the event can only come from memory, and the call
  // has to return without its row being stored.
  EXPECT_TRUE(server->GenerateAlert(2, QStringLiteral("01/02/2010 08:00:00"), 4, QStringLiteral("Alarm"),
                                    10312, true));
  EXPECT_EQ(NextEvent(), (QStringList{"10312", "2010/01/02 08:00:00", "ADDR-7-CAM-002", "Lobby", "127.0.0.1",
                                      "input 2", "4", "", ""}));
  EXPECT_TRUE(MainLogLinesWith(QStringLiteral("Database access error")).isEmpty());
  // The lock must go before AlarmRows, which needs the row written and readable.
  ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(holder);
  EXPECT_EQ(AlarmRows(dvrId),
            QStringList{QStringLiteral("Yard|2010-01-02 08:00:00|2010-01-02 08:00:04|Alarm|0")});
}

TEST_F(HostAlertsTest, TheNamesAreReadAgainInTheBackgroundAndAFailedReadKeepsTheOldOnes) {
  // True means only that the refresh has ended, within 10 s, not that it succeeded: the reads of
  // the renamed table below pass here as well.
  const auto refreshed = [&] {
    server->Directory().TimerRefresh();
    return WaitUntil([&] { return !server->Directory().IsRefreshing(); }, 10000);
  };
  // camera_index counts from 0 and GenerateAlert's camera from 1, so index 1 is camera 2.
  RunOnHostDatabase("UPDATE dvr_cameras SET camera_name = 'Back stairs' WHERE camera_index = 1");
  ASSERT_TRUE(refreshed());
  EXPECT_TRUE(server->GenerateAlert(2, QStringLiteral("01/02/2010 08:00:00"), 0, QStringLiteral("Alarm"),
                                    10334, false));
  EXPECT_EQ(NextEvent().value(5), QStringLiteral("camera Back stairs"));

  // With its table renamed the read fails. Two refreshes follow, to show that a lasting failure is
  // logged at the first one only.
  RunOnHostDatabase("ALTER TABLE dvr_cameras RENAME TO dvr_cameras_away");
  ASSERT_TRUE(refreshed());
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(
      MainLogLinesWith(QStringLiteral("??? ERROR, the DVR's names cannot be read from the host database"))
          .size(),
      1)
      << "said once";
  EXPECT_TRUE(server->GenerateAlert(2, QStringLiteral("01/02/2010 08:00:01"), 0, QStringLiteral("Alarm"),
                                    10334, false));
  EXPECT_EQ(NextEvent().value(2), QStringLiteral("ADDR-7-CAM-002"));

  // The table gets its name back first, since the update needs it. The new camera name then proves
  // a fresh read, as the remembered one is still "Back stairs".
  RunOnHostDatabase("ALTER TABLE dvr_cameras_away RENAME TO dvr_cameras");
  RunOnHostDatabase("UPDATE dvr_cameras SET camera_name = 'Yard' WHERE camera_index = 1");
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(MainLogLinesWith(QStringLiteral("the DVR's names are read from the host database again")).size(),
            1);
  EXPECT_TRUE(server->GenerateAlert(2, QStringLiteral("01/02/2010 08:00:02"), 0, QStringLiteral("Alarm"),
                                    10334, false));
  EXPECT_EQ(NextEvent().value(5), QStringLiteral("camera Yard"));
}

TEST_F(HostAlertsTest, ADvrThatConnectsAgainHasItsNamesReadAgain) {
  RunOnHostDatabase("UPDATE dvr_config SET global_address_id = 'ADDR-8'");
  // No TimerRefresh here: going from disconnected to connected has to start the read by itself.
  server->SetConnected(false);
  server->SetConnected(true);
  ASSERT_TRUE(WaitUntil([&] { return !server->Directory().IsRefreshing(); }, 10000));
  // The result is false for an unknown camera, yet the event is still sent.
  EXPECT_FALSE(server->GenerateAlert(9, QStringLiteral("01/02/2010 08:00:00"), 0, QStringLiteral("Alarm"),
                                     10334, false));
  EXPECT_EQ(NextEvent().value(2), QStringLiteral("ADDR-8"))
      << "camera 9 is not in the database: the DVR's address";
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? ERROR, the camera is not in the database")));
}

TEST_F(HostAlertsTest, ANameLatin1CannotHoldIsWholeInTheLogAndOneQuestionMarkPerCharacterOnTheWire) {
  // The name mixes a character Latin-1 has with two it lacks. The last takes four bytes in UTF-8
  // and so two UTF-16 units in a QString, where a conversion unit by unit would give two question
  // marks.
  RunOnHostDatabase(
      "UPDATE dvr_cameras SET camera_name = 'T\xC3\xBCr \xE6\x9D\xB1 \xF0\x9F\x98\x80' "
      "WHERE camera_index = 2");
  server->Directory().TimerRefresh();
  ASSERT_TRUE(WaitUntil([&] { return !server->Directory().IsRefreshing(); }, 10000));
  EXPECT_TRUE(server->GenerateAlert(3, QStringLiteral("01/02/2010 08:00:00"), 0, QStringLiteral("Alarm"),
                                    10334, false));
  ASSERT_TRUE(WaitForEvents(1));
  // The raw bytes are split here, because decoding would hide what was sent. Field 0 is still in
  // place, so the text is at 6, not at 5 as in NextEvent.
  const QList<QByteArray> fields = TakeEvents().first().split(kFieldSeparator);
  ASSERT_GT(fields.size(), 6);
  EXPECT_EQ(fields[6], QByteArray("camera T\xFCr ? ?")) << "Latin-1, one '?' for each character it lacks";
  EXPECT_TRUE(MainLogHas(QString::fromUtf8("CameraName=T\xC3\xBCr \xE6\x9D\xB1 \xF0\x9F\x98\x80")))
      << "the main log is UTF-8";
}

// A host database that keeps the host product's own camera procedure: no list of a DVR's cameras.
class HostAlertsWithoutCameraListTest : public HostAlertsTest {
 protected:
  // An empty answer from RunFixtureScript counts as success.
  void PrepareHostDatabase(const ScratchDatabase& scratch) override {
    ASSERT_EQ(scratch.RunFixtureScript(QStringLiteral(VISTRAND_SCHEMA_FIXTURES "/original-procedures"),
                                       QStringLiteral("usp_DVR_Cameras_Select.sql")),
              QString());
  }
};

TEST_F(HostAlertsWithoutCameraListTest, AlertsStillCarryTheCamerasNamesAndAddresses) {
  // The first pass uses the names as they stand after the start, the second those after a refresh.
  // The missing list may still be logged only once over both.
  for (const bool refreshed : {false, true}) {
    if (refreshed) {
      server->Directory().TimerRefresh();
      ASSERT_TRUE(WaitUntil([&] { return !server->Directory().IsRefreshing(); }, 10000));
    }
    EXPECT_TRUE(server->GenerateAlert(3, QStringLiteral("01/02/2010 08:00:00"), 0, QStringLiteral("Alarm"),
                                      10334, false));
    const QStringList event = NextEvent();
    EXPECT_EQ(event.value(2), QStringLiteral("ADDR-7-CAM-003"));
    EXPECT_EQ(event.value(5), QStringLiteral("camera Stairs"));
  }
  EXPECT_EQ(MainLogLinesWith(QStringLiteral("the host database gives no list of a DVR's cameras")).size(), 1);
}

TEST_F(HostAlertsTest, AStartTimeThatIsNoDateSendsNothing) {
  EXPECT_FALSE(server->GenerateAlert(2, QStringLiteral("soon"), 0, QStringLiteral("Alarm"), 10334, false));
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, GenerateAlert-2-3-") + sCmd[4] +
                         QStringLiteral("() ??? ERROR, Line: ")));
  // This waits out the full time limit, as only that can show that no event follows.
  EXPECT_FALSE(WaitForEvents(1));
}

TEST_F(HostAlertsTest, AnEventAboutTheDvrLosesItsCommas) {
  // The event takes its time from this clock, as the call passes none.
  now = QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7));
  // Each comma becomes a space, so a comma and its following space arrive as two spaces. A comma
  // left in would not match the expected text.
  server->LogOrvintaEvent(QStringLiteral("77"), 10316, QStringLiteral("CONNECTION FAILED, port 5001, retry"),
                          QStringLiteral("why"));
  EXPECT_EQ(NextEvent(), (QStringList{"10316", "2010/03/04 05:06:07", "ADDR-7", "Lobby", "127.0.0.1",
                                      "CONNECTION FAILED  port 5001  retry", "", "", ""}));
}

TEST_F(HostAlertsTest, WindowNotificationsAreOnlyLogged) {
  server->CallbackTarsen(1, QStringLiteral("<REQUEST>x</REQUEST>"), QStringLiteral("two"));
  server->CallbackTarsen(0, QStringLiteral("Form Opened"), QString());
  // Both are named variables, so that the texts can be compared after the call: they must come
  // back unchanged.
  std::vector<bool> flags{true};
  QStringList texts{QStringLiteral("a")};
  server->UpdateExternalTriggerParameters(flags, texts);
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, CallbackTarsen(2-3-") + sCmd[4] +
                         QStringLiteral(") 1: sData=<REQUEST>x</REQUEST>")));
  EXPECT_TRUE(MainLogHas(QStringLiteral(", lID=0, sData=Form Opened, sData2=;")));
  EXPECT_EQ(texts, QStringList{QStringLiteral("a")});
}

}  // namespace
}  // namespace vistrand::test
