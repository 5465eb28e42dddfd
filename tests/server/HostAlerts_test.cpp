#include <gtest/gtest.h>

#include "alarms/AlarmRowReader.h"
#include "client/EventWait.h"
#include "foundation/database/DatabaseState.h"
#include "server/WorkstationDvrFixture.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// The server object's host alerts as the window and the host call them.
class HostAlertsTest : public WorkstationDvrFixture {
 protected:
  HostAlertsTest() : WorkstationDvrFixture(DatabaseKind::Sqlite) {}
  QStringList NextEvent() {
    if (!WaitForEvents(1)) return {};
    return EventFields(TakeEvents().first()).mid(1, 9);
  }
};

TEST_F(HostAlertsTest, AStoredAlertLooksUpItsCameraAndSpansMidnight) {
  EXPECT_TRUE(server->GenerateAlert(1, QStringLiteral("12/31/2009 23:59:58"), 5, QStringLiteral("Alarm"),
                                    10312, true));
  EXPECT_EQ(NextEvent(), (QStringList{"10312", "2009/12/31 23:59:58", "ADDR-7-CAM-001", "Lobby", "127.0.0.1",
                                      "input 1", "5", "", ""}));
  EXPECT_EQ(AlarmRows(dvrId),
            QStringList{QStringLiteral("Entrance|2009-12-31 23:59:58|2010-01-01 00:00:03|Alarm|0")});
  EXPECT_EQ(server->CameraGlobalAddressID(), QStringLiteral("ADDR-7-CAM-001"));
}

TEST_F(HostAlertsTest, TheEventTextAndDurationFollowTheAlertNumber) {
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

TEST_F(HostAlertsTest, WithoutTheDatabaseTheAlertStillGoesOutWithWhatIsKnown) {
  Database().oConnection.reset();
  EXPECT_FALSE(server->GenerateAlert(2, QStringLiteral("01/02/2010 08:00:00"), 0, QStringLiteral("Alarm"),
                                     10334, false));
  EXPECT_EQ(NextEvent(), (QStringList{"10334", "2010/01/02 08:00:00", "ADDR-7", "Lobby", "127.0.0.1",
                                      "camera 2", "", "", ""}));
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, GenerateAlert(2-3-") + sCmd[4] +
                         QStringLiteral(") ??? Database access error 1")));
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? ERROR, the DVR cannot be read from the database")));
}

TEST_F(HostAlertsTest, AStartTimeThatIsNoDateSendsNothing) {
  EXPECT_FALSE(server->GenerateAlert(2, QStringLiteral("soon"), 0, QStringLiteral("Alarm"), 10334, false));
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, GenerateAlert-2-3-") + sCmd[4] +
                         QStringLiteral("() ??? ERROR, Line: ")));
  EXPECT_FALSE(WaitForEvents(1));
}

TEST_F(HostAlertsTest, AnEventAboutTheDvrLosesItsCommas) {
  now = QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7));
  server->LogOrvintaEvent(QStringLiteral("77"), 10316, QStringLiteral("CONNECTION FAILED, port 5001, retry"),
                          QStringLiteral("why"));
  EXPECT_EQ(NextEvent(), (QStringList{"10316", "2010/03/04 05:06:07", "ADDR-7", "Lobby", "127.0.0.1",
                                      "CONNECTION FAILED  port 5001  retry", "", "", ""}));
}

TEST_F(HostAlertsTest, WindowNotificationsAreOnlyLogged) {
  server->CallbackTarsen(1, QStringLiteral("<REQUEST>x</REQUEST>"), QStringLiteral("two"));
  server->CallbackTarsen(0, QStringLiteral("Form Opened"), QString());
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
