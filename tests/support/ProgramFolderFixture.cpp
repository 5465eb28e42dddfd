/*
 * Gives each test a temporary directory named by VISTRAND_HOME and resets switches and clocks on
 * both sides of it. Helpers write files into that directory, and the log queries all go through
 * linesOf, which reads the file anew on each call.
 */
#include "support/ProgramFolderFixture.h"

#include <QFile>

#include "foundation/Clock.h"
#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/LogSwitches.h"

namespace vistrand::test {

void ProgramFolderFixture::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  qputenv("VISTRAND_HOME", dir_.path().toUtf8());
  ResetSwitchesToProcessStart();
  InitializeConstants();
  SetLocalClock({});
  SetMonotonicClock({});
}

void ProgramFolderFixture::TearDown() {
  ResetSwitchesToProcessStart();
  // A clock function may capture its fixture, as those in HeldClocks do, so none may outlive the
  // test.
  SetLocalClock({});
  SetMonotonicClock({});
  qunsetenv("VISTRAND_HOME");
}

QString ProgramFolderFixture::pathOf(const QString& name) const { return dir_.filePath(name); }

void ProgramFolderFixture::writeFile(const QString& name, const QByteArray& bytes) const {
  QFile file(pathOf(name));
  // A failed assertion leaves only this helper; the calling test runs on, marked as failed.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QStringList ProgramFolderFixture::linesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(file.readAll());
  QStringList lines = text.split(QStringLiteral("\r\n"));
  // "a", CR LF, "b", CR LF splits into "a", "b" and an empty piece, which is dropped. An empty
  // file thus gives no lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QStringList ProgramFolderFixture::mainLogLines() const { return linesOf(MainLogPath()); }
QStringList ProgramFolderFixture::serviceLogLines() const { return linesOf(ServiceLogPath()); }

bool ProgramFolderFixture::MainLogHas(const QString& part) const {
  for (const QString& line : mainLogLines())
    if (line.contains(part)) return true;
  return false;
}

bool ProgramFolderFixture::MainLogHasLineEndingWith(const QString& end) const {
  for (const QString& line : mainLogLines())
    if (line.endsWith(end)) return true;
  return false;
}

}  // namespace vistrand::test
