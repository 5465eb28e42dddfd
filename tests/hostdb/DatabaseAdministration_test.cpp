#include "hostdb/DatabaseAdministration.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseTestFixture.h"
#include "hostdb/loginpool/LoginHolder.h"
#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand::test {
namespace {

class DatabaseAdministrationTest : public DatabaseTestFixture {};

TEST_P(DatabaseAdministrationTest, ListingShowsDvrsCamerasAndLoginStateButNoPassword) {
  QString user, password;
  ASSERT_TRUE(GetTarsenUser(kDvr, user, password, {}, {}, 0));
  DatabaseAdministration admin(connectionString());
  const QStringList lines = admin.Listing();
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("DVR 1: IP=10.1.1.20, Name=Lobby, GlobalAddressID=A100"));
  EXPECT_EQ(lines[1], QStringLiteral("  camera 0: Name=Front door, GlobalAddressID=A100001"));
  EXPECT_EQ(lines[2], QStringLiteral("  camera 1: Name=Yard, GlobalAddressID=A100002"));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("  login op1: taken since 20"))) << qPrintable(lines[3]);
  EXPECT_EQ(lines[4], QStringLiteral("  login op2: free"));
  EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("encrypted")));

  EXPECT_TRUE(admin.ReleaseUser(kDvr, QStringLiteral("op1")));
  EXPECT_EQ(admin.Listing()[3], QStringLiteral("  login op1: free"));
  EXPECT_FALSE(admin.ReleaseUser(kDvr, QStringLiteral("nobody")));
}

TEST_P(DatabaseAdministrationTest, InitialisingAgainKeepsEveryRow) {
  DatabaseAdministration::InitializeDatabase(connectionString());
  DatabaseAdministration admin(connectionString());
  EXPECT_EQ(admin.Listing().size(), 5);
  // The shared connection, opened before, still runs the procedures.
  QString user, password;
  EXPECT_TRUE(GetTarsenUser(kDvr, user, password, {}, {}, 0));
}

TEST_P(DatabaseAdministrationTest, RefusedRowsRaiseTheirNumber) {
  DatabaseAdministration admin(connectionString());
  const struct {
    const char* name;
    std::function<void()> add;
    std::int32_t number;
  } cases[] = {
      {"same camera twice", [&] { admin.AddCamera(kDvr, 0, QStringLiteral("Again"), {}); },
       DatabaseError::kIntegrityViolation},
      {"camera of no DVR", [&] { admin.AddCamera(99, 0, QStringLiteral("Lost"), {}); },
       DatabaseError::kConstraintViolation},
      {"camera index beyond 15", [&] { admin.AddCamera(kDvr, 16, QStringLiteral("Far"), {}); },
       DatabaseError::kConstraintViolation},
      {"name too long", [&] { admin.AddDvr(QStringLiteral("10.1.1.30"), QString(65, u'n'), {}); },
       DatabaseError::kDataOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.add();
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number) << qPrintable(failure.description());
    }
  }
}

// Each looking-after command changes its rows or, refused, says why and changes nothing.
TEST_P(DatabaseAdministrationTest, RemovingRenamingAndNewPasswordsChangeTheirRowsOrSayWhyNot) {
  DatabaseAdministration admin(connectionString());
  QString user, password;
  ASSERT_TRUE(GetTarsenUser(kDvr, user, password, {}, {}, 0));  // op1 held under a live lease
  ASSERT_EQ(user, QStringLiteral("op1"));
  const QStringList before = admin.Listing();
  const struct {
    const char* name;
    std::function<void()> change;
    const char* reason;
  } refused[] = {
      {"a second DVR at one IP",
       [&] { admin.AddDvr(QStringLiteral("10.1.1.20"), QStringLiteral("Gate"), {}); },
       "DVR 1 (Lobby) has the IP 10.1.1.20 already: the host finds a DVR's row by its address"},
      {"a DVR whose login a live host holds", [&] { admin.RemoveDvr(kDvr); },
       "DVR 1 not removed: a live host holds its login op1: taken since "},
      {"a login a live host holds", [&] { admin.RemoveUser(kDvr, QStringLiteral("op1")); },
       "login op1: taken since "},
      {"no such DVR", [&] { admin.RemoveDvr(99); }, "there is no DVR 99"},
      {"no such DVR to rename", [&] { admin.RenameDvr(99, QStringLiteral("X")); }, "there is no DVR 99"},
      {"no such camera", [&] { admin.RemoveCamera(kDvr, 7); }, "DVR 1 has no camera 7"},
      {"no such login", [&] { admin.RemoveUser(kDvr, QStringLiteral("nobody")); },
       "DVR 1 has no login nobody"},
      {"a password of no login",
       [&] { admin.SetPassword(kDvr, QStringLiteral("nobody"), QStringLiteral("x")); },
       "DVR 1 has no login nobody"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    try {
      c.change();
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_TRUE(failure.description().contains(QString::fromLatin1(c.reason)))
          << qPrintable(failure.description());
    }
    EXPECT_EQ(admin.Listing(), before);
  }

  admin.RenameDvr(kDvr, QStringLiteral("Front gate"));
  admin.RemoveCamera(kDvr, 1);
  admin.SetPassword(kDvr, QStringLiteral("op2"), QStringLiteral("encrypted-new"));
  const QStringList after = admin.Listing();
  ASSERT_EQ(after.size(), 4) << qPrintable(after.join(u'\n'));
  EXPECT_EQ(after[0], QStringLiteral("DVR 1: IP=10.1.1.20, Name=Front gate, GlobalAddressID=A100"));
  EXPECT_EQ(after[1], QStringLiteral("  camera 0: Name=Front door, GlobalAddressID=A100001"));
  ASSERT_TRUE(GetTarsenUser(kDvr, user, password, {}, {}, 0, LoginHolder{QStringLiteral("other/1-0-9001")}));
  EXPECT_EQ(user, QStringLiteral("op2"));
  EXPECT_EQ(password, QStringLiteral("encrypted-new"));  // the next log-in's password

  // Given back, the logins go, and then the DVR; its alarm rows stay as evidence.
  DatabaseConnection connection;
  connection.OpenOrFail(connectionString());
  connection.Execute(QStringLiteral("usp_DVR_Alarms_Insert"),
                     {{QStringLiteral("@CmdIndex"), 1},
                      {QStringLiteral("@ID_DVR_Config"), kDvr},
                      {QStringLiteral("@CameraName"), QStringLiteral("Front door")},
                      {QStringLiteral("@StartTime"), QStringLiteral("12/11/2026 10:00:00 AM")},
                      {QStringLiteral("@EndTime"), QStringLiteral("12/11/2026 10:00:30 AM")},
                      {QStringLiteral("@Frames"), 30},
                      {QStringLiteral("@AlarmType"), QStringLiteral("Alarm")}});
  ASSERT_TRUE(admin.ReleaseUser(kDvr, QStringLiteral("op1")));
  admin.RemoveUser(kDvr, QStringLiteral("op1"));
  EXPECT_FALSE(admin.Listing().join(u'\n').contains(QStringLiteral("op1")));
  ASSERT_TRUE(admin.ReleaseUser(kDvr, QStringLiteral("op2")));
  admin.RemoveDvr(kDvr);
  EXPECT_TRUE(admin.Listing().isEmpty());
  const RecordSet alarms =
      connection
          .Execute(QStringLiteral("usp_DVR_Alarms_Select"),
                   {{QStringLiteral("@CmdIndex"), 1}, {QStringLiteral("@ID_DVR_Config"), kDvr}})
          .records;
  EXPECT_EQ(alarms.RowCount(), 1);
  // Its ID is not given to the next DVR.
  EXPECT_EQ(admin.AddDvr(QStringLiteral("10.1.1.20"), QStringLiteral("Lobby again"), {}), kDvr + 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseAdministrationTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

}  // namespace
}  // namespace vistrand::test
