/*
 * Checks where the program looks for its files: the folder in VISTRAND_HOME, or the executable's
 * folder when that is unset or empty. The setting is read anew at each call, so changes between
 * calls take effect at once.
 */
#include "foundation/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "foundation/Log.h"

namespace vistrand {
namespace {

TEST(ProgramFolderTest, ExecutableFolderUnlessVistrandHomeIsSet) {
  // A value inherited from the shell would otherwise decide the first check.
  qunsetenv("VISTRAND_HOME");
  EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());
  QTemporaryDir home;
  qputenv("VISTRAND_HOME", home.path().toUtf8());
  EXPECT_EQ(ProgramFolder(), home.path());
  EXPECT_EQ(ConfigFilePath(), home.path() + QStringLiteral("/Unitdesk.config"));
  EXPECT_EQ(ServiceLogPath(), home.path() + QStringLiteral("/DebugPlexhall.log"));
  qputenv("VISTRAND_HOME", "");
  EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());  // empty counts as not set
  qunsetenv("VISTRAND_HOME");
}

TEST(ProgramFolderTest, PathsAreJoinedWithOneSlash) {
  EXPECT_EQ(JoinPath(QStringLiteral("/opt/vistrand"), QStringLiteral("Unitdesk.config")),
            QStringLiteral("/opt/vistrand/Unitdesk.config"));
  EXPECT_EQ(JoinPath(QStringLiteral("/opt/vistrand/"), QStringLiteral("Unitdesk.config")),
            QStringLiteral("/opt/vistrand/Unitdesk.config"));
  // The root already ends in a slash, so none is added.
  EXPECT_EQ(JoinPath(QStringLiteral("/"), QStringLiteral("x")), QStringLiteral("/x"));
}

}  // namespace
}  // namespace vistrand
