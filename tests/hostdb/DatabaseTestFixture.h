#pragma once

#include <QStringList>
#include <cstdint>
#include <memory>

#include "hostdb/ScratchDatabase.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {

// A program folder, a fresh host database of the test's kind opened as the
// shared connection, and one DVR (ID 1, 10.1.1.20) with two cameras and two
// free logins ("op1", "op2"). Debug entries of every level are written; the
// process runs unattended, so no message box waits for an answer.
class DatabaseTestFixture : public ProgramFolderFixture, public ::testing::WithParamInterface<DatabaseKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  const QString& connectionString() const { return scratch_->connectionString(); }
  const ScratchDatabase& scratch() const { return *scratch_; }
  // Main log lines holding text.
  QStringList logLinesWith(const QString& text) const;
  // Sets a time column of the rows where keyColumn is key to seconds ago, by
  // the database's own clock, through a connection of its own.
  void setSecondsAgo(const QString& table, const QString& column, const QString& keyColumn,
                     const QString& key, int seconds) const;
  // Every DVR login free at once, as in a fresh pool.
  void freeLogins() const;

  static constexpr std::int32_t kDvr = 1;

 private:
  std::unique_ptr<ScratchDatabase> scratch_;
};

// "Sqlite" / "PostgreSql" in the test names.
std::string KindTestName(const ::testing::TestParamInfo<DatabaseKind>& info);

}  // namespace vistrand::test
