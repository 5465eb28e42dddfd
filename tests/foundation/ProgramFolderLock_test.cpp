/*
 * Checks that a program folder has one lock holder at a time and that others can learn its pid.
 * The lock lives as long as the object returned by the taking, so leaving the inner block frees
 * it.
 */
#include "foundation/ProgramFolderLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>

namespace vistrand {
namespace {

TEST(ProgramFolderLockTest, OneHolderAtATimeNamedByItsPid) {
  QTemporaryDir folder;
  EXPECT_FALSE(ProgramFolderLockHolder(folder.path()));
  {
    ProgramFolderLockTaking first = TakeProgramFolderLock(folder.path());
    ASSERT_TRUE(first.lock) << first.error.toStdString();
    // Another descriptor of the file opened and closed (a reader, a backup) leaves the lock in place.
    const int other = ::open(ProgramFolderLockPath(folder.path()).toLocal8Bit().constData(), O_RDONLY);
    ASSERT_GE(other, 0);
    ::close(other);
    const ProgramFolderLockTaking second = TakeProgramFolderLock(folder.path());
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.held);
    // Both takings are made by this one process, so the lock must also refuse a second taking from
    // its own holder.
    EXPECT_EQ(second.holderPid, ::getpid());
    EXPECT_EQ(ProgramFolderLockHolder(folder.path()), ::getpid());
  }
  EXPECT_FALSE(ProgramFolderLockHolder(folder.path()));
  EXPECT_TRUE(TakeProgramFolderLock(folder.path()).lock);
}

TEST(ProgramFolderLockTest, AFolderThatCannotHoldTheFileIsSaid) {
  // Nothing can be created under /proc, so the taking fails with an error text and not as held by
  // another.
  const ProgramFolderLockTaking taking = TakeProgramFolderLock(QStringLiteral("/proc/no-such-folder"));
  EXPECT_FALSE(taking.lock);
  EXPECT_FALSE(taking.held);
  EXPECT_TRUE(taking.error.contains(QStringLiteral("vistrand.lock"))) << taking.error.toStdString();
}

}  // namespace
}  // namespace vistrand
