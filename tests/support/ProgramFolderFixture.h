#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

namespace vistrand::test {

// A fresh program folder (VISTRAND_HOME) for each test, with the process-wide
// switches back at their process-start values and constants initialised.
class ProgramFolderFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString folder() const { return dir_.path(); }
  QString pathOf(const QString& name) const;
  void writeFile(const QString& name, const QByteArray& bytes) const;
  // Lines of a log file (CR LF split), empty when the file is missing.
  QStringList mainLogLines() const;
  QStringList serviceLogLines() const;
  // True when some main-log line contains part.
  bool MainLogHas(const QString& part) const;
  // True when some main-log line ends with end (a trace's last characters matter).
  bool MainLogHasLineEndingWith(const QString& end) const;
  static QStringList linesOf(const QString& path);

 private:
  QTemporaryDir dir_;
};

}  // namespace vistrand::test
