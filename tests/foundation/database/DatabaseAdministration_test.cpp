/*
 * Runs the same administration checks on SQLite and PostgreSQL, so both must give the same listing
 * and the same failure numbers. The tests start from rows the fixture provides: one DVR with two
 * cameras and two logins. They read these through Listing, take a login through GetTarsenUser and
 * free it with ReleaseUser. Rows that break a rule must raise a Failure with the number for that
 * kind of breach.
 */
#include "foundation/database/DatabaseAdministration.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/FailureTrap.h"
#include "foundation/database/DatabaseErrors.h"
#include "foundation/database/DatabaseTestFixture.h"
#include "foundation/database/TarsenUserPool.h"

namespace vistrand::test {
namespace {

class DatabaseAdministrationTest : public DatabaseTestFixture {};

TEST_P(DatabaseAdministrationTest, ListingShowsDvrsCamerasAndLoginStateButNoPassword) {
  QString user, password;
  // Takes op1, so that the listing below has one taken and one free login to show.
  ASSERT_TRUE(GetTarsenUser(kDvr, user, password, {}, {}, 0));
  DatabaseAdministration admin(connectionString());
  const QStringList lines = admin.Listing();
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("DVR 1: IP=10.1.1.20, Name=Lobby, GlobalAddressID=A100"));
  EXPECT_EQ(lines[1], QStringLiteral("  camera 0: Name=Front door, GlobalAddressID=A100001"));
  EXPECT_EQ(lines[2], QStringLiteral("  camera 1: Name=Yard, GlobalAddressID=A100002"));
  // The time differs from run to run, so only its first two digits are checked.
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("  login op1: taken since 20"))) << qPrintable(lines[3]);
  EXPECT_EQ(lines[4], QStringLiteral("  login op2: free"));
  EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("encrypted")));

  EXPECT_TRUE(admin.ReleaseUser(kDvr, QStringLiteral("op1")));
  EXPECT_EQ(admin.Listing()[3], QStringLiteral("  login op1: free"));
  // A login that does not exist gives false and not a failure.
  EXPECT_FALSE(admin.ReleaseUser(kDvr, QStringLiteral("nobody")));
}

TEST_P(DatabaseAdministrationTest, InitialisingAgainKeepsEveryRow) {
  // Runs on a database that already has its tables and rows; the five lines below show that none
  // was dropped or added twice.
  DatabaseAdministration::InitializeDatabase(connectionString());
  DatabaseAdministration admin(connectionString());
  EXPECT_EQ(admin.Listing().size(), 5);
  // The shared connection, opened before, still runs the procedures.
  QString user, password;
  EXPECT_TRUE(GetTarsenUser(kDvr, user, password, {}, {}, 0));
}

TEST_P(DatabaseAdministrationTest, RefusedRowsRaiseTheirNumber) {
  DatabaseAdministration admin(connectionString());
  // Each add is kept as a function and called later inside the try, so its failure is caught and
  // tied to its case.
  const struct {
    const char* name;
    std::function<void()> add;
    std::int32_t number;
  } cases[] = {
      {"same IP twice", [&] { admin.AddDvr(QStringLiteral("10.1.1.20"), {}, {}); },
       DatabaseError::kIntegrityViolation},
      {"same camera twice", [&] { admin.AddCamera(kDvr, 0, QStringLiteral("Again"), {}); },
       DatabaseError::kIntegrityViolation},
      {"camera of no DVR", [&] { admin.AddCamera(99, 0, QStringLiteral("Lost"), {}); },
       DatabaseError::kConstraintViolation},
      {"camera index beyond 15", [&] { admin.AddCamera(kDvr, 16, QStringLiteral("Far"), {}); },
       DatabaseError::kConstraintViolation},
      {"name too long", [&] { admin.AddDvr(QStringLiteral("10.1.1.30"), QString(65, u'n'), {}); },
       DatabaseError::kDataOverflow},
  };
  // The values sit just past their limits: camera index 16 where 15 is the last, and a name of 65
  // characters.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.add();
      // Reached only when the row was taken without a failure, which would otherwise let the case
      // pass silently.
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number) << qPrintable(failure.description());
    }
  }
}

// Each test runs once per backend, with KindTestName supplying the name that tells the two runs
// apart.
INSTANTIATE_TEST_SUITE_P(Backends, DatabaseAdministrationTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

}  // namespace
}  // namespace vistrand::test
