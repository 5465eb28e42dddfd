/*
 * Installs and packages the build tree for real, then runs or inspects the result through separate
 * processes. One test installs into a temporary prefix and has the installed program create, fill
 * and list a database; another builds the Debian package and reads its contents and control data.
 * Both check against the same list of installed files. The last test needs no install: it compares
 * the program's help text with the manual page and the shell completion in the source tree.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/ProgramFolderFixture.h"
#include "support/ProgramRun.h"

namespace vistrand::test {
namespace {

// Runs a program to its end without the two VISTRAND variables of the inherited environment, so
// that the developer's shell can't decide the result. An empty home leaves VISTRAND_HOME unset,
// which the status check relies on.
ProgramRun RunIn(const QString& workingFolder, const QString& program, const QStringList& arguments,
                 const QString& home = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("VISTRAND_DB_FILES"));
  environment.remove(QStringLiteral("VISTRAND_HOME"));
  if (!home.isEmpty()) environment.insert(QStringLiteral("VISTRAND_HOME"), home);
  // Lets Qt programs start on a machine without a display.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return RunToEnd(program, arguments, environment, workingFolder);
}

// A file that can't be opened reads as empty text, so it is the caller's check on the content that
// fails.
QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QString kBuildTree = QStringLiteral(VISTRAND_BINARY_DIR);
const QString kSourceTree = QStringLiteral(VISTRAND_SOURCE_DIR);

// What every install must hold, relative to the prefix (the package's is /usr).
const QStringList kInstalledFiles{
    "bin/vistrand",
    "bin/vistrand-ws",
    "bin/vistrand-dvrsim",
    "share/vistrand/db/sqlite/schema.sql",
    "share/vistrand/db/sqlite/procedures.sql",
    "share/vistrand/db/sqlite/upgrade-1-to-2.sql",
    "share/vistrand/db/sqlite/upgrade-2-to-3.sql",
    "share/vistrand/db/postgresql/schema.sql",
    "share/vistrand/db/postgresql/procedures.sql",
    "share/vistrand/db/postgresql/upgrade-1-to-2.sql",
    "share/vistrand/db/postgresql/upgrade-2-to-3.sql",
    "lib/systemd/system/vistrand.service",
    "lib/systemd/system/vistrand-dbus.service",
    "lib/sysusers.d/vistrand.conf",
    "lib/tmpfiles.d/vistrand.conf",
    "share/dbus-1/system.d/org.vistrand.Vistrand.conf",
    "share/man/man8/vistrand.8.gz",
    "share/man/man1/vistrand-ws.1.gz",
    "share/man/man1/vistrand-dvrsim.1.gz",
    "share/bash-completion/completions/vistrand",
    "share/bash-completion/completions/vistrand-ws",
    "share/bash-completion/completions/vistrand-dvrsim",
    "share/doc/vistrand/operations.md",
    "share/doc/vistrand/configuration.md",
    "share/doc/vistrand/database.md",
    "share/doc/vistrand/vistrand.ini",
};

class InstallationTest : public ProgramFolderFixture {
 protected:
  // New for each test and deleted with it; holds the install prefix in one test and the built
  // package in the other.
  QTemporaryDir stage_;
};

// The installed program sets up a database from the schema files installed
// beside it, with no source tree to fall back on (it is not in the build tree).
TEST_F(InstallationTest, TheInstalledTreeSetsUpAHostDatabaseOnItsOwn) {
  const QString prefix = stage_.filePath(QStringLiteral("opt/vistrand"));
  const ProgramRun install =
      RunIn(stage_.path(), QStringLiteral(VISTRAND_CMAKE),
            {QStringLiteral("--install"), kBuildTree, QStringLiteral("--prefix"), prefix});
  ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();
  for (const QString& file : kInstalledFiles)
    EXPECT_TRUE(QFile::exists(prefix + u'/' + file)) << file.toStdString();
  // Not in the list above because the package puts it in /etc, not below /usr.
  EXPECT_TRUE(QFile::exists(prefix + QStringLiteral("/etc/logrotate.d/vistrand")));

  const QString program = prefix + QStringLiteral("/bin/vistrand");
  // The relative host.db must be resolved against the test's folder: the next check expects its
  // full path in the output.
  const ProgramRun init = RunIn(folder(), program, {"db", "init", "sqlite:host.db"}, folder());
  EXPECT_EQ(init.exitCode, 0) << init.err.toStdString();
  EXPECT_EQ(init.out.trimmed(),
            QStringLiteral("host database ready: sqlite:") + pathOf(QStringLiteral("host.db")));
  const ProgramRun add =
      RunIn(folder(), program, {"db", "add-dvr", "sqlite:host.db", "--ip", "10.1.2.3"}, folder());
  EXPECT_EQ(add.exitCode, 0) << add.err.toStdString();
  // Each command is a process of its own, so the listing shows that the DVR was stored in the
  // file.
  const ProgramRun list = RunIn(folder(), program, {"db", "list", "sqlite:host.db"}, folder());
  EXPECT_TRUE(list.out.contains(QStringLiteral("DVR 1: IP=10.1.2.3"))) << list.out.toStdString();

  // Without VISTRAND_HOME an installed program looks in the packaged service's folder, not in its bin folder.
  const ProgramRun status = RunIn(folder(), program, {QStringLiteral("status")});
  // The space before the path matters: a path below the install prefix would have other text right
  // before /var and not match.
  EXPECT_TRUE(status.err.contains(QStringLiteral(" /var/lib/vistrand/vistrand-status.sock")))
      << status.err.toStdString();

  // Without its schema files it says so, and makes no database file and no half line.
  ASSERT_TRUE(QDir(prefix + QStringLiteral("/share/vistrand/db")).removeRecursively());
  // This step comes last because the schema files are gone from here on. The new database name
  // lets the final check tell a file left by this run from the earlier host.db.
  const ProgramRun bare = RunIn(folder(), program, {"db", "init", "sqlite:other.db"}, folder());
  EXPECT_EQ(bare.exitCode, 1);
  EXPECT_TRUE(bare.err.contains(QStringLiteral("no folder holds the schema files")))
      << bare.err.toStdString();
  EXPECT_TRUE(bare.out.isEmpty()) << bare.out.toStdString();
  EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("other.db"))));
}

TEST_F(InstallationTest, TheDebianPackageHoldsWhatASiteNeedsAndNamesItsLibraries) {
  const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
  if (dpkgDeb.isEmpty()) GTEST_SKIP() << "no dpkg-deb";
  const ProgramRun pack =
      RunIn(stage_.path(), QStringLiteral(VISTRAND_CPACK),
            {QStringLiteral("--config"), kBuildTree + QStringLiteral("/CPackConfig.cmake"),
             QStringLiteral("-B"), stage_.path()});
  ASSERT_EQ(pack.exitCode, 0) << pack.out.toStdString() << pack.err.toStdString();
  // The stage folder starts empty, so the one match is the package just built, whatever version
  // its name carries.
  const QStringList packages = QDir(stage_.path()).entryList({QStringLiteral("vistrand_*.deb")});
  ASSERT_EQ(packages.size(), 1) << pack.out.toStdString();
  const QString deb = stage_.filePath(packages.first());

  const ProgramRun contents = RunIn(stage_.path(), dpkgDeb, {QStringLiteral("-c"), deb});
  ASSERT_EQ(contents.exitCode, 0) << contents.err.toStdString();
  QStringList paths;
  // The path comes last in each listing line, so the text after the last space is taken and its
  // leading dot dropped. A path with a space in it would be cut short.
  for (const QString& line : contents.out.split(u'\n', Qt::SkipEmptyParts))
    paths << line.section(u' ', -1).mid(1);  // "./usr/bin/vistrand" as "/usr/bin/vistrand"
  for (const QString& file : kInstalledFiles)
    EXPECT_TRUE(paths.contains(QStringLiteral("/usr/") + file)) << file.toStdString();
  EXPECT_TRUE(paths.contains(QStringLiteral("/etc/logrotate.d/vistrand")));
  // The units start the program where the package puts it.
  for (const QString& unit : {QStringLiteral("vistrand.service"), QStringLiteral("vistrand-dbus.service")}) {
    // MultilineOption lets ^ match at the start of each line, not just of the file. The capture
    // ends at the first blank: "ExecStart=/usr/bin/vistrand run" would give /usr/bin/vistrand.
    const QRegularExpressionMatch start =
        QRegularExpression(QStringLiteral("^ExecStart=(\\S+)"), QRegularExpression::MultilineOption)
            .match(ReadText(kSourceTree + QStringLiteral("/packaging/") + unit));
    ASSERT_TRUE(start.hasMatch()) << unit.toStdString();
    EXPECT_TRUE(paths.contains(start.captured(1)))
        << unit.toStdString() << ": " << start.captured(1).toStdString();
  }
  // Only what a site runs: no benchmark, load or test program, nothing under /usr/local.
  EXPECT_TRUE(paths.filter(QRegularExpression(QStringLiteral("bench|load|soak|test|^/usr/local"))).isEmpty())
      << paths.join(u'\n').toStdString();

  const ProgramRun depends =
      RunIn(stage_.path(), dpkgDeb, {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
  // These are matched as parts of the text, not as whole entries, so libicu matches whatever
  // version number follows it.
  for (const char* library : {"libqt6core6", "libqt6network6", "libqt6dbus6", "libqt6widgets6", "libsodium23",
                              "libsqlite3-0", "libpq5", "libsystemd0", "libicu", "systemd"})
    EXPECT_TRUE(depends.out.contains(QString::fromLatin1(library)))
        << library << ": " << depends.out.toStdString();
  const ProgramRun conffiles =
      RunIn(stage_.path(), dpkgDeb, {QStringLiteral("-I"), deb, QStringLiteral("conffiles")});
  EXPECT_EQ(conffiles.out.trimmed(), QStringLiteral("/etc/logrotate.d/vistrand"));
  const ProgramRun postinst =
      RunIn(stage_.path(), dpkgDeb, {QStringLiteral("-I"), deb, QStringLiteral("postinst")});
  EXPECT_TRUE(postinst.out.contains(QStringLiteral("systemd-sysusers"))) << postinst.out.toStdString();
  EXPECT_TRUE(postinst.out.contains(QStringLiteral("systemd-tmpfiles --create")))
      << postinst.out.toStdString();
}

// The manual page and the shell completion say what the program does.
TEST(ProgramDocuments, TheManualPageAndTheCompletionKnowEveryCommand) {
  const ProgramRun help =
      RunIn(QDir::tempPath(), QStringLiteral(VISTRAND_PROGRAM), {QStringLiteral("--help")});
  ASSERT_EQ(help.exitCode, 0);
  QString manual = ReadText(kSourceTree + QStringLiteral("/docs/man/vistrand.8"));
  // The manual's source writes a hyphen as \-, so it is turned back before whole usage lines are
  // looked up.
  manual.replace(QStringLiteral("\\-"), QStringLiteral("-"));
  const QString completion = ReadText(kSourceTree + QStringLiteral("/packaging/bash-completion/vistrand"));
  // Takes the line that starts with "usage:" and indented ones. The blank after vistrand keeps out
  // names such as vistrand-ws.
  const QRegularExpression usageLine(QStringLiteral("^(?:usage:)?\\s+(vistrand .*)$"));
  int lines = 0;
  for (const QString& line : help.out.split(u'\n')) {
    const QRegularExpressionMatch usage = usageLine.match(line);
    if (!usage.hasMatch()) continue;
    ++lines;
    EXPECT_TRUE(manual.contains(usage.captured(1))) << "not in docs/man/vistrand.8: " << line.toStdString();
    const QStringList words = usage.captured(1).split(u' ');
    // After db the command is the third word, and of alternatives joined by | only the first is
    // looked up: "vistrand db init|upgrade" would give init, "vistrand status" gives status.
    const QString command = words.value(1) == u"db" ? words.value(2).section(u'|', 0, 0) : words.value(1);
    EXPECT_TRUE(completion.contains(command)) << "not in the completion: " << command.toStdString();
  }
  // If the help layout changed and the pattern matched nothing, the loop would check nothing and
  // pass; this asks for at least 11 usage lines.
  EXPECT_GT(lines, 10) << help.out.toStdString();
}

}  // namespace
}  // namespace vistrand::test
