/*
 * Checks what one delivery step does to the journal, to the host's stored rows and to the dead
 * letters. Most tests append alarm rows, ask for a step, then compare its counts with the rows
 * read back from the host and with what the journal still holds. The last test leaves the journal
 * out and gives a batch straight to the host connection. The fixture owns both ends, and each test
 * runs against SQLite and PostgreSQL.
 */
#include "foundation/database/OutboxDelivery.h"

#include <gtest/gtest.h>

#include <QFile>

#include "foundation/FailureTrap.h"
#include "foundation/database/DatabaseErrors.h"
#include "foundation/database/DatabaseState.h"
#include "foundation/database/DatabaseTestFixture.h"
#include "foundation/database/OutboxJournal.h"
#include "foundation/database/OutboxTestSupport.h"

namespace vistrand::test {
namespace {

// One delivery step at a time, on the test's thread, from a journal in the
// program folder to the scratch host database.
class OutboxDeliveryTest : public DatabaseTestFixture {
 protected:
  void SetUp() override {
    DatabaseTestFixture::SetUp();
    // A skip or fatal failure in the base set-up does not end this function by itself, so it is
    // checked here. TearDown still runs afterwards and then finds journal null.
    if (IsSkipped() || HasFatalFailure()) return;
    journal = std::make_unique<OutboxJournal>(journalPath());
    host.OpenOrFail(connectionString());
  }
  void TearDown() override {
    journal.reset();
    host.Close();
    DatabaseTestFixture::TearDown();
  }
  QString journalPath() const { return pathOf(QStringLiteral("AlarmOutbox.db")); }
  std::int64_t Append(const QString& camera, int second) {
    // The returned sequence number identifies the row later on, for its delivery key, its dead
    // letter and Retry.
    return journal->Append(kAlarmInsert, 1, AlarmRowParameters(camera, second));
  }
  // Each step gets a new OutboxDelivery, so progress from one step to the next can only come from
  // the journal and the host.
  DeliveryStep Deliver() { return OutboxDelivery(*journal, host).DeliverNext(); }
  // Builds the text expected from StoredRows for one row. It asks the journal for the key, so the
  // journal must be open when this is called.
  QString Stored(const QString& camera, std::int64_t sequence) const {
    return camera + u'|' + journal->DeliveryKey(sequence);
  }

  std::unique_ptr<OutboxJournal> journal;
  DatabaseConnection host;
};

TEST_P(OutboxDeliveryTest, RowsAreStoredInJournalOrderInBatchesEachUnderItsOwnKey) {
  QStringList expected;
  for (int i = 0; i < 250; ++i) {
    const QString camera = QStringLiteral("cam-%1").arg(i);
    expected << Stored(camera, Append(camera, 1000 - i));  // later rows start earlier: order is the journal's
  }
  // The 250 rows go out as 100, 100 and 50, so the figures here hold only while kBatchRows is 100.
  EXPECT_EQ(Deliver().delivered, OutboxDelivery::kBatchRows);
  EXPECT_EQ(Deliver().delivered, OutboxDelivery::kBatchRows);
  EXPECT_EQ(Deliver().delivered, 50);
  const DeliveryStep idle = Deliver();
  EXPECT_EQ(idle.delivered + idle.setAside, 0);
  EXPECT_FALSE(idle.failure);
  EXPECT_EQ(journal->WaitingCount(), 0);
  EXPECT_EQ(StoredRows(connectionString()), expected);
}

TEST_P(OutboxDeliveryTest, ARedeliveryAfterALostAnswerStoresNoSecondRow) {
  const std::int64_t first = Append(QStringLiteral("Front door"), 1);
  const std::int64_t second = Append(QStringLiteral("Yard"), 2);
  // The journal as it was before the host's answer: the rows stored, but not yet removed here.
  journal.reset();
  // Copied while the journal is closed: SQLite can keep recent rows in the "-wal" file while a
  // database is open, and a copy of the main file alone could miss them.
  ASSERT_TRUE(QFile::copy(journalPath(), pathOf(QStringLiteral("before.db"))));
  journal = std::make_unique<OutboxJournal>(journalPath());
  ASSERT_EQ(Deliver().delivered, 2);
  journal.reset();
  // QFile::copy does not overwrite an existing file, so the delivered journal has to go first. Its
  // side files go too, as they do not belong to the restored copy.
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(journalPath() + suffix);
  ASSERT_TRUE(QFile::copy(pathOf(QStringLiteral("before.db")), journalPath()));
  journal = std::make_unique<OutboxJournal>(journalPath());
  ASSERT_EQ(journal->WaitingCount(), 2);

  const DeliveryStep again = Deliver();
  EXPECT_EQ(again.delivered, 2) << "found stored already";
  EXPECT_EQ(again.setAside, 0);
  EXPECT_EQ(journal->WaitingCount(), 0);
  EXPECT_EQ(StoredRows(connectionString()), (QStringList{Stored(QStringLiteral("Front door"), first),
                                                         Stored(QStringLiteral("Yard"), second)}));
}

TEST_P(OutboxDeliveryTest, TwoIdenticalAlarmsAreOneRowAndBothLeaveTheJournal) {
  Append(QStringLiteral("Yard"), 7);
  Append(QStringLiteral("Yard"), 7);
  // Both entries count as delivered although one row is stored: the count is of rows done with,
  // not of rows inserted.
  EXPECT_EQ(Deliver().delivered, 2);
  EXPECT_EQ(StoredRows(connectionString()).size(), 1);
  EXPECT_TRUE(journal->DeadLetters().empty());
}

TEST_P(OutboxDeliveryTest, ARowRefusedForGoodIsSetAsideAndTheOthersGoOnInOrder) {
  const std::int64_t before = Append(QStringLiteral("Front door"), 1);
  const std::int64_t refused = Append(QString(70, u'x'), 2);  // longer than the camera name column
  const std::int64_t after = Append(QStringLiteral("Yard"), 3);
  const DeliveryStep step = Deliver();
  // One step deals with all three rows, 2 delivered and 1 set aside. The refusal belongs to its
  // row, so the step itself reports no failure.
  EXPECT_EQ(step.delivered, 2);
  EXPECT_EQ(step.setAside, 1);
  EXPECT_FALSE(step.failure);
  EXPECT_EQ(StoredRows(connectionString()), (QStringList{Stored(QStringLiteral("Front door"), before),
                                                         Stored(QStringLiteral("Yard"), after)}));
  const auto letters = journal->DeadLetters();
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].entry.sequence, refused);
  EXPECT_EQ(letters[0].errorNumber, DatabaseError::kDataOverflow);
  EXPECT_EQ(letters[0].entry.parameters, AlarmRowParameters(QString(70, u'x'), 2));
  EXPECT_EQ(logLinesWith(QStringLiteral("set aside as dead letter %1").arg(refused)).size(), 1);

  // Put back, it is refused again; dropped, it is gone.
  EXPECT_EQ(journal->Retry(refused), 1);
  EXPECT_EQ(journal->WaitingCount(), 1);
  EXPECT_EQ(Deliver().setAside, 1);
  EXPECT_EQ(journal->Drop(std::nullopt), 1);
  EXPECT_TRUE(journal->DeadLetters().empty());
  EXPECT_EQ(journal->WaitingCount(), 0);
}

TEST_P(OutboxDeliveryTest, WhileTheHostIsUnreachableEveryRowWaits) {
  Append(QStringLiteral("Front door"), 1);
  Append(QStringLiteral("Yard"), 2);
  host.Close();
  const DeliveryStep step = Deliver();
  // Asserted, not just expected, because the next line reads through the optional failure.
  ASSERT_TRUE(step.failure);
  EXPECT_EQ(step.failure->number, DatabaseError::kConnectionClosed);
  EXPECT_EQ(step.delivered + step.setAside, 0);
  EXPECT_EQ(journal->WaitingCount(), 2);
}

TEST_P(OutboxDeliveryTest, ABatchIsStoredWholeOrNotAtAll) {
  // The good row comes first on purpose: if the batch were not undone as a whole, that row would
  // remain stored when the second is refused.
  const auto runs = [&](const QString& secondCamera) {
    std::vector<std::vector<BoundParameter>> lists;
    const QStringList declared = host.ParameterNames(kAlarmInsert);
    lists.push_back(
        BindProcedureParameters(declared, 1, AlarmRowParameters(QStringLiteral("Front door"), 1)));
    lists.push_back(BindProcedureParameters(declared, 1, AlarmRowParameters(secondCamera, 2)));
    return lists;
  };
  try {
    // Called without OutboxDelivery in between, so the refusal arrives as a thrown Failure and not
    // as a step's result.
    host.ExecuteBatch(kAlarmInsert, runs(QString(70, u'x')));
    ADD_FAILURE() << "a refused row must fail the batch";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), DatabaseError::kDataOverflow);
  }
  EXPECT_TRUE(StoredRows(connectionString()).isEmpty());
  host.ExecuteBatch(kAlarmInsert, runs(QStringLiteral("Yard")));  // the connection is fit for the next one
  EXPECT_EQ(StoredRows(connectionString()).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, OutboxDeliveryTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

}  // namespace
}  // namespace vistrand::test
