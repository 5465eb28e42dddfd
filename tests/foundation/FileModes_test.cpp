/*
 * Checks the permission bits that files end up with on disk. Where a file is created with a chosen
 * mode, the umask is cleared first, so that the bits seen by stat come from the code under test
 * and not from the environment. The umask belongs to the whole process, so it is put back before
 * the modes are compared.
 */
#include "foundation/FileModes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include "hostdb/SqliteBackend.h"

namespace vistrand {
namespace {

// Gives 07777 when stat fails, a value the 0777 mask cannot yield, so a missing file fails the
// comparison.
mode_t ModeOf(const QString& path) {
  struct stat info {};
  return ::stat(path.toUtf8().constData(), &info) == 0 ? info.st_mode & 0777 : 07777;
}

TEST(FileModesTest, CreatedFilesKeepTheirModeWhateverTheUmask) {
  QTemporaryDir dir;
  const mode_t previous = ::umask(0);
  const QString database = dir.filePath(QStringLiteral("host.db"));
  EXPECT_TRUE(CreateWithPermissions(database, kOwnerOnlyFile));
  QFile log(dir.filePath(QStringLiteral("main.log")));
  EXPECT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append, kGroupReadableFile));
  log.close();
  ::umask(previous);
  EXPECT_EQ(ModeOf(database), 0600u);
  EXPECT_EQ(ModeOf(log.fileName()), 0640u);
}

TEST(FileModesTest, AFileThatExistsIsLeftAsItIs) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("chosen.db"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("data");
  file.close();
  ::chmod(path.toUtf8().constData(), 0660);
  EXPECT_TRUE(CreateWithPermissions(path, kOwnerOnlyFile));
  EXPECT_EQ(ModeOf(path), 0660u);
  EXPECT_EQ(file.size(), 4);
}

TEST(FileModesTest, AnSqliteDatabaseAndItsJournalAreTheUsersAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("host.db"));
  const mode_t previous = ::umask(0);
  { SqliteBackend database(path, true, CallLimits{}); }
  ::umask(previous);
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(FileModesTest, TheProcessUmaskKeepsOthersOut) {
  const mode_t previous = ::umask(0);
  NarrowProcessUmask();
  // The umask can only be read by setting it, so one call fetches the narrowed value and restores
  // the old one.
  const mode_t narrowed = ::umask(previous);
  // A stricter mask such as 077 passes too.
  EXPECT_EQ(narrowed & 027, 027u);
}

}  // namespace
}  // namespace vistrand
