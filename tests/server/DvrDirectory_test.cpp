/*
 * Reads a DVR's address id and camera names from a scratch database, directly and through the
 * cache that keeps them for a server object. Every test runs against both SQLite and PostgreSQL.
 * With the host product's own procedure in place there is no camera list, so the cameras are read
 * one by one; the names must come out the same, and the log mentions it once for the process. The
 * cache can read at once over a connection it is given, or leave the read to the look-up worker.
 */
#include "server/DvrDirectory.h"

#include <gtest/gtest.h>

#include "client/EventWait.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/HostDatabaseWorkers.h"
#include "hostdb/ScratchDatabase.h"
#include "server/DvrDirectoryCache.h"
#include "server/ServerProcessState.h"
#include "server/VistrandProcess.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

const QString kOriginalProcedures = QStringLiteral(VISTRAND_SCHEMA_FIXTURES "/original-procedures");
const QString kIp = QStringLiteral("10.1.1.20");
const QString kSaid = QStringLiteral("the host database gives no list of a DVR's cameras");

// The names of a DVR with cameras 0, 1 and 3 (2 is missing), read from a host
// database of the test's kind that keeps the shipped procedures or the host
// product's own.
class DvrDirectoryTest : public ProgramFolderFixture, public ::testing::WithParamInterface<DatabaseKind> {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    scratch_ = std::make_unique<ScratchDatabase>(GetParam());
    VISTRAND_REQUIRE_DATABASE(*scratch_);
    DatabaseAdministration admin(scratch_->connectionString());
    const std::int32_t dvr = admin.AddDvr(kIp, QStringLiteral("Lobby"), QStringLiteral("ADDR-7"));
    admin.AddCamera(dvr, 0, QStringLiteral("Entrance"), QStringLiteral("CAM-1"));
    admin.AddCamera(dvr, 1, QStringLiteral("Yard"), QStringLiteral("CAM-2"));
    admin.AddCamera(dvr, 3, QStringLiteral("Stairs"), QStringLiteral("CAM-4"));
  }
  void TearDown() override {
    // The process state goes first, so that nothing in it is still using the database when that is
    // dropped.
    Process().Teardown();
    scratch_.reset();
    ProgramFolderFixture::TearDown();
  }
  void UseOriginalCameraProcedure() {
    // The script's result is its error text, so an empty string means success. The procedure stays
    // replaced for the rest of the test.
    ASSERT_EQ(scratch_->RunFixtureScript(kOriginalProcedures, QStringLiteral("usp_DVR_Cameras_Select.sql")),
              QString());
  }
  std::unique_ptr<DatabaseConnection> Connection() {
    auto connection = std::make_unique<DatabaseConnection>();
    // A failed open is recorded but does not end the test here, since a fatal assertion cannot be
    // used in a function that returns a value.
    EXPECT_TRUE(connection->Open(scratch_->connectionString()));
    return connection;
  }
  // Writes each camera as index=name/address, for example "3=Stairs/CAM-4". The index is the
  // stored key and not a running count, so the gap at 2 stays visible.
  static QStringList Cameras(const DvrDirectory& directory) {
    QStringList cameras;
    for (const auto& [index, camera] : directory.cameras)
      cameras << QString::number(index) + u'=' + camera.name + u'/' + camera.globalAddressId;
    return cameras;
  }
  int LinesSaying(const QString& text) const { return static_cast<int>(mainLogLines().filter(text).size()); }
  const QString& connectionString() const { return scratch_->connectionString(); }

 private:
  std::unique_ptr<ScratchDatabase> scratch_;
};

TEST_P(DvrDirectoryTest, EveryCameraIsNamedWithOrWithoutTheCameraList) {
  const QStringList expected{QStringLiteral("0=Entrance/CAM-1"), QStringLiteral("1=Yard/CAM-2"),
                             QStringLiteral("3=Stairs/CAM-4")};
  // The shipped procedure has to come first, because the other one replaces it and nothing here
  // puts it back.
  for (const bool original : {false, true}) {
    SCOPED_TRACE(original ? "the host product's procedure" : "the shipped procedure");
    if (original) UseOriginalCameraProcedure();
    const auto connection = Connection();
    const std::optional<DvrDirectory> directory = ReadDvrDirectory(*connection, kIp);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->globalAddressId, QStringLiteral("ADDR-7"));
    EXPECT_EQ(Cameras(*directory), expected);
    // The text is empty when the list could be read and filled when it could not: original=false
    // expects true on both sides, original=true expects false.
    EXPECT_EQ(directory->noCameraList.isEmpty(), !original) << directory->noCameraList.toStdString();
  }
}

TEST_P(DvrDirectoryTest, ReadingCamerasOneByOneIsSaidOnceForTheWholeProcess) {
  UseOriginalCameraProcedure();
  const auto connection = Connection();
  // Two caches stand for two server objects of one process. Both meet the missing list, yet the
  // line may appear once and not twice.
  DvrDirectoryCache first;
  DvrDirectoryCache second;
  first.Start(QStringLiteral("2-1-A"), kIp, connection.get());
  second.Start(QStringLiteral("2-2-B"), kIp, connection.get());
  for (const DvrDirectoryCache* cache : {&first, &second}) {
    ASSERT_EQ(cache->What(), DvrDirectoryCache::Known::Names);
    EXPECT_EQ(cache->Names()->cameras.at(3).name, QStringLiteral("Stairs"));
  }
  EXPECT_EQ(LinesSaying(kSaid), 1);
  EXPECT_EQ(LinesSaying(QStringLiteral("cannot be read")), 0) << "not a failure of the database";
  first.Stop();
  second.Stop();
}

TEST_P(DvrDirectoryTest, WithTheCameraListNothingIsSaid) {
  const auto connection = Connection();
  DvrDirectoryCache cache;
  cache.Start(QStringLiteral("2-1-A"), kIp, connection.get());
  ASSERT_EQ(cache.What(), DvrDirectoryCache::Known::Names);
  EXPECT_EQ(LinesSaying(kSaid), 0);
  // The mark that silences later notices belongs to the whole process, so it must stay unset as
  // long as nothing has been said.
  EXPECT_FALSE(ServerProcess().cameraListMissingSaid);
  cache.Stop();
}

// A start of thousands of server objects does not wait on a read each: with
// the look-up worker running, the first read is its job too (the event loop's
// connection is not even asked), answered before the DVR's log-in.
TEST_P(DvrDirectoryTest, AtStartTheNamesAreReadOnTheLookUpWorker) {
  // The worker must be running before the cache starts. With a null connection there is no other
  // way to the names, so getting them proves who read them.
  StartHostDatabaseWorkers(connectionString());
  DvrDirectoryCache cache;
  cache.Start(QStringLiteral("2-1-A"), kIp, nullptr);
  // Start comes back before the read is done: nothing is known yet, and a refresh is under way.
  EXPECT_EQ(cache.What(), DvrDirectoryCache::Known::Nothing);
  EXPECT_TRUE(cache.IsRefreshing());
  ASSERT_TRUE(ws::WaitUntil([&] { return cache.What() == DvrDirectoryCache::Known::Names; }));
  EXPECT_EQ(cache.Names()->cameras.at(3).name, QStringLiteral("Stairs"));
  EXPECT_EQ(LinesSaying(QStringLiteral("cannot be read")), 0);
  // The cache is stopped before the workers that serve it.
  cache.Stop();
  StopHostDatabaseWorkers();
}

// The last argument names each run after its kind of database, where GoogleTest would otherwise
// number them.
INSTANTIATE_TEST_SUITE_P(Backends, DvrDirectoryTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql),
                         [](const auto& info) { return std::string(DatabaseKindName(info.param)); });

}  // namespace
}  // namespace vistrand::test
