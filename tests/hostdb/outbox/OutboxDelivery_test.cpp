/*
 * Moves alarm rows from a journal file to a scratch host database, one delivery step per call, and
 * compares what the host stored with what the journal still holds. Rows go in through Append,
 * Deliver runs a step, and StoredRows reads the host over a connection of its own. A step ends in
 * three ways for a row: delivered, set aside as a dead letter, or left waiting because the step
 * failed. The tests run on SQLite and PostgreSQL, and a second fixture repeats delivery on a host
 * without the set-based procedure.
 */
#include "hostdb/outbox/OutboxDelivery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "foundation/FailureTrap.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseTestFixture.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "hostdb/outbox/OutboxTestSupport.h"
#include "watch/SiteWatch.h"

namespace vistrand::test {
namespace {

// One delivery step at a time, on the test's thread, from a journal in the
// program folder to the scratch host database.
class OutboxDeliveryTest : public DatabaseTestFixture {
 protected:
  // A skip or fatal failure in the base SetUp returns from that function alone, so it is asked for
  // here before the database is used.
  void SetUp() override {
    DatabaseTestFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    journal = std::make_unique<OutboxJournal>(journalPath());
    host.OpenOrFail(connectionString());
  }
  // gtest runs this after a skipped or failed SetUp too, when journal is still null. Journal and
  // connection are let go before the base takes down what they rest on.
  void TearDown() override {
    journal.reset();
    host.Close();
    DatabaseTestFixture::TearDown();
  }
  QString journalPath() const { return pathOf(QStringLiteral("AlarmOutbox.db")); }
  std::int64_t Append(const QString& camera, int second) {
    return journal->Append(kAlarmInsert, 1, AlarmRowParameters(camera, second));
  }
  // A new OutboxDelivery for each step, so no state of that object carries over from one step to
  // the next.
  DeliveryStep Deliver() { return OutboxDelivery(*journal, host).DeliverNext(); }
  // Builds the text that StoredRows gives for the same row, so the lists compare directly. The key
  // comes from the journal, which must be open.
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
  // 250 rows make two full batches and a rest of 50, which puts kBatchRows at 100.
  EXPECT_EQ(Deliver().delivered, OutboxDelivery::kBatchRows);
  EXPECT_EQ(Deliver().delivered, OutboxDelivery::kBatchRows);
  EXPECT_EQ(Deliver().delivered, 50);
  const DeliveryStep idle = Deliver();
  // With nothing waiting, a step reports neither rows nor a failure.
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
  // Copied while the journal is closed: in WAL mode SQLite can keep recent commits in the -wal
  // file, and this copies the main file alone.
  ASSERT_TRUE(QFile::copy(journalPath(), pathOf(QStringLiteral("before.db"))));
  journal = std::make_unique<OutboxJournal>(journalPath());
  ASSERT_EQ(Deliver().delivered, 2);
  journal.reset();
  // The -wal and -shm files belong to the newer state and must not be found beside the older
  // database. The main file has to go as well, since QFile::copy does not write over an existing
  // file.
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(journalPath() + suffix);
  ASSERT_TRUE(QFile::copy(pathOf(QStringLiteral("before.db")), journalPath()));
  journal = std::make_unique<OutboxJournal>(journalPath());
  ASSERT_EQ(journal->WaitingCount(), 2);

  const DeliveryStep again = Deliver();
  // Delivered means that the host has the row, not that this call inserted it. The two rows count
  // again, although the host still shows two rows in the end.
  EXPECT_EQ(again.delivered, 2) << "found stored already";
  EXPECT_EQ(again.setAside, 0);
  EXPECT_EQ(journal->WaitingCount(), 0);
  EXPECT_EQ(StoredRows(connectionString()), (QStringList{Stored(QStringLiteral("Front door"), first),
                                                         Stored(QStringLiteral("Yard"), second)}));
}

TEST_P(OutboxDeliveryTest, ValuesThatMeanSomethingInJsonOrSqlAreStoredAsTheyAre) {
  const QStringList cameras = {
      QStringLiteral("Door \"A\""),
      QStringLiteral("back\\slash\\"),
      QStringLiteral("tab\there, line\nbreak, bell\a"),
      QStringLiteral("\"},{\"CameraName\":\"forged\"}"),
      QStringLiteral("'); DELETE FROM dvr_alarms; --"),
      QString::fromUtf8("Straße \xe2\x98\x83 \xf0\x9d\x84\x9e"),
      QStringLiteral("\\u0041 null"),
  };
  QStringList expected;
  int second = 0;
  for (const QString& camera : cameras) expected << Stored(camera, Append(camera, ++second));
  // The row-by-row way would store the same rows, so the result alone cannot tell the two apart.
  // The number of timed database calls can: one for the batch, against one or more for each of the
  // seven rows.
  const std::int64_t calls = Watch().databaseCallDuration.Read().count;
  EXPECT_EQ(Deliver().delivered, static_cast<int>(cameras.size()));
  EXPECT_EQ(Watch().databaseCallDuration.Read().count, calls + 1) << "one statement, no row-by-row retry";
  EXPECT_TRUE(journal->DeadLetters().empty());
  EXPECT_EQ(StoredRows(connectionString()), expected);
}

// The two rows have different sequences but the same values, so the host tells a repeated alarm by
// more than the delivery key. The one it does not store counts as delivered, or it would stay in
// the journal for good.
TEST_P(OutboxDeliveryTest, TwoIdenticalAlarmsAreOneRowAndBothLeaveTheJournal) {
  Append(QStringLiteral("Yard"), 7);
  Append(QStringLiteral("Yard"), 7);
  EXPECT_EQ(Deliver().delivered, 2);
  EXPECT_EQ(StoredRows(connectionString()).size(), 1);
  EXPECT_TRUE(journal->DeadLetters().empty());
}

TEST_P(OutboxDeliveryTest, ARowRefusedForGoodIsSetAsideAndTheOthersGoOnInOrder) {
  const std::int64_t before = Append(QStringLiteral("Front door"), 1);
  const std::int64_t refused = Append(QString(70, u'x'), 2);  // longer than the camera name column
  const std::int64_t after = Append(QStringLiteral("Yard"), 3);
  // The bad row stands in the middle, so the step must get past it: of three rows, two are
  // delivered and one is set aside.
  const DeliveryStep step = Deliver();
  EXPECT_EQ(step.delivered, 2);
  EXPECT_EQ(step.setAside, 1);
  // The step's failure is for trouble that makes rows wait. A row the host refuses for good is
  // counted in setAside instead.
  EXPECT_FALSE(step.failure);
  EXPECT_EQ(StoredRows(connectionString()), (QStringList{Stored(QStringLiteral("Front door"), before),
                                                         Stored(QStringLiteral("Yard"), after)}));
  const auto letters = journal->DeadLetters();
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].entry.sequence, refused);
  EXPECT_EQ(letters[0].errorNumber, DatabaseError::kDataOverflow);
  // The dead letter keeps the parameters unchanged, 70 characters and all, which is what lets
  // Retry put the same row back.
  EXPECT_EQ(letters[0].entry.parameters, AlarmRowParameters(QString(70, u'x'), 2));
  EXPECT_EQ(logLinesWith(QStringLiteral("set aside as dead letter %1").arg(refused)).size(), 1);

  // Put back, it is refused again; dropped, it is gone.
  EXPECT_EQ(journal->Retry(refused), 1);
  EXPECT_EQ(journal->WaitingCount(), 1);
  // Retry does not change the row, so the host's answer is the same and the row becomes a dead
  // letter again.
  EXPECT_EQ(Deliver().setAside, 1);
  // No sequence is named here, and the one dead letter there is goes.
  EXPECT_EQ(journal->Drop(std::nullopt), 1);
  EXPECT_TRUE(journal->DeadLetters().empty());
  EXPECT_EQ(journal->WaitingCount(), 0);
}

TEST_P(OutboxDeliveryTest, WhileTheHostIsUnreachableEveryRowWaits) {
  Append(QStringLiteral("Front door"), 1);
  Append(QStringLiteral("Yard"), 2);
  // A closed connection takes the place of an unreachable host. The error says nothing about the
  // rows themselves, so they must neither be set aside nor leave the journal.
  host.Close();
  const DeliveryStep step = Deliver();
  ASSERT_TRUE(step.failure);
  EXPECT_EQ(step.failure->number, DatabaseError::kConnectionClosed);
  EXPECT_EQ(step.delivered + step.setAside, 0);
  EXPECT_EQ(journal->WaitingCount(), 2);
}

// Calls ExecuteBatch directly, without journal or delivery, to check the rollback that a retry of
// the rows relies on.
TEST_P(OutboxDeliveryTest, ABatchIsStoredWholeOrNotAtAll) {
  // The good row comes first and the second is chosen by the caller. Had the batch stored rows as
  // it went, "Front door" would be left behind when the second is refused.
  const auto runs = [&](const QString& secondCamera) {
    std::vector<std::vector<BoundParameter>> lists;
    const QStringList declared = host.ParameterNames(kAlarmInsert);
    lists.push_back(
        BindProcedureParameters(declared, 1, AlarmRowParameters(QStringLiteral("Front door"), 1)));
    lists.push_back(BindProcedureParameters(declared, 1, AlarmRowParameters(secondCamera, 2)));
    return lists;
  };
  try {
    host.ExecuteBatch(kAlarmInsert, runs(QString(70, u'x')));
    ADD_FAILURE() << "a refused row must fail the batch";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), DatabaseError::kDataOverflow);
  }
  EXPECT_TRUE(StoredRows(connectionString()).isEmpty());
  host.ExecuteBatch(kAlarmInsert, runs(QStringLiteral("Yard")));  // the connection is fit for the next one
  EXPECT_EQ(StoredRows(connectionString()).size(), 2);
}

// The alarm row of AlarmRowParameters with one value replaced.
ProcedureParameters RowWith(int second, const QString& name, const QString& value) {
  // Replaces a value that is in the list already; a name that is not there, such as @blnMotion,
  // leaves the row as it was.
  ProcedureParameters pairs = AlarmRowParameters(QStringLiteral("Front door"), second);
  for (auto& [pairName, pairValue] : pairs)
    if (pairName == name) pairValue = value;
  return pairs;
}

// Sends the same value through the single-row procedure and through the set-based one as a batch
// of one row. If the set-based form took a value the other refuses, the outcome for a row would
// depend on the way it was sent.
TEST_P(OutboxDeliveryTest, TheSetBasedFormRefusesEveryRowTheSingleRowFormRefuses) {
  const struct {
    const char* what;
    const char* name;
    QString value;
  } cases[] = {
      {"a row as the outbox makes it", "@CameraName", QStringLiteral("Yard")},
      {"a start with blanks around it", "@StartTime", QStringLiteral(" 12/31/2009 11:59:58 PM ")},
      {"a start on the 24-hour clock", "@StartTime", QStringLiteral("12/31/2009 23:59:58")},
      {"a camera name longer than its column", "@CameraName", QString(70, u'x')},
      {"an alarm type longer than its column", "@AlarmType", QString(40, u'y')},
      {"a start that is PostgreSQL's own word", "@StartTime", QStringLiteral("now")},
      {"an end that is a word", "@EndTime", QStringLiteral("epoch")},
      {"a start day first", "@StartTime", QStringLiteral("31/12/2009 10:00:00")},
      {"a start with a T", "@StartTime", QStringLiteral("2009-12-31T23:59:58")},
      {"an empty start", "@StartTime", QString()},
      {"frames that are no number", "@Frames", QStringLiteral("many")},
      {"a DVR that is no number", "@ID_DVR_Config", QStringLiteral("x")},
      {"a motion flag out of range", "@blnMotion", QStringLiteral("2")},
  };
  const QString batch = kAlarmInsert + QStringLiteral("_Batch");
  int second = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The two rows get different seconds, 1 and 2 for the first case, 3 and 4 for the next. With
    // equal seconds the second would be a repeat of the first and might not be stored for that
    // reason.
    ProcedureParameters single = RowWith(++second, QString::fromLatin1(c.name), c.value);
    ProcedureParameters inBatch = RowWith(++second, QString::fromLatin1(c.name), c.value);
    // AlarmRowParameters has no @blnMotion for RowWith to replace, so the value is added at the
    // end.
    if (QLatin1String(c.name) == QLatin1String("@blnMotion")) {
      single.emplace_back(QStringLiteral("@blnMotion"), c.value);
      inBatch.emplace_back(QStringLiteral("@blnMotion"), c.value);
    }
    // Gives 0 when the call goes through and the error number when it is refused.
    const auto refusal = [&](const QString& procedure, const std::vector<BoundParameter>& parameters) {
      try {
        host.Execute(procedure, parameters);
        return 0;
      } catch (const Failure& failure) {
        return failure.number();
      }
    };
    const int singleRefusal =
        refusal(kAlarmInsert, BindProcedureParameters(host.ParameterNames(kAlarmInsert), 1, single));
    // Bound against the single-row procedure's parameter names, so the batch row starts from the
    // same bound values as a single call would.
    const std::vector<BoundParameter> run =
        BindProcedureParameters(host.ParameterNames(kAlarmInsert), 1, inBatch);
    // The JSON fields are the parameter names without their "@", so @Frames becomes Frames. A null
    // stays a JSON null and other values go as text. @CmdIndex belongs to the call, not to the
    // row, and is passed beside @Rows.
    QJsonObject row;
    for (const BoundParameter& parameter : run)
      if (parameter.name != QStringLiteral("@CmdIndex"))
        row.insert(parameter.name.mid(1),
                   parameter.value.isNull() ? QJsonValue() : parameter.value.toString());
    const int batchRefusal =
        refusal(batch, {{QStringLiteral("@CmdIndex"), 1},
                        {QStringLiteral("@Rows"),
                         QString::fromUtf8(QJsonDocument(QJsonArray{row}).toJson(QJsonDocument::Compact))}});
    // Compares whether each form refused, not the error numbers, which may differ between the two.
    EXPECT_EQ(batchRefusal != 0, singleRefusal != 0)
        << "single-row form: " << singleRefusal << ", set-based form: " << batchRefusal;
  }
}

// A host database whose procedures predate the set-based form.
class OutboxDeliveryWithoutBatchFormTest : public OutboxDeliveryTest {
 protected:
  // The connection is closed before the procedure is removed and opened again afterwards, so
  // nothing it may have learned about the procedures is carried along.
  void SetUp() override {
    OutboxDeliveryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    host.Close();
    const ConnectionString target = ConnectionString::Parse(connectionString());
    // The SQLite backend keeps its procedures as rows of a table, so one is removed by deleting
    // its row; on PostgreSQL it is a function to drop.
    if (scratch().kind() == DatabaseKind::Sqlite) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(qPrintable(target.sqlitePath()), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, "DELETE FROM procedures WHERE name = 'usp_DVR_Alarms_Insert_Batch'", nullptr,
                             nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(db);
    } else {
      ASSERT_TRUE(ScratchDatabase::RunOnServer(
          *ScratchDatabase::PostgresServer() + QStringLiteral(" dbname=") + scratch().databaseName(),
          QStringLiteral("DROP FUNCTION \"usp_DVR_Alarms_Insert_Batch\"")));
    }
    host.OpenOrFail(connectionString());
  }
};

TEST_P(OutboxDeliveryWithoutBatchFormTest, RowsGoOneCallEachInJournalOrderAndARefusedOneIsSetAside) {
  QStringList expected;
  std::int64_t refused = 0;
  for (int i = 0; i < 120; ++i) {
    const QString camera = i == 30 ? QString(70, u'x') : QStringLiteral("cam-%1").arg(i);
    const std::int64_t sequence = Append(camera, 1000 - i);
    if (i == 30)
      refused = sequence;
    else
      expected << Stored(camera, sequence);
  }
  // Row 30 falls in the first batch: 100 rows are taken, 99 delivered and one set aside. The
  // second step takes the last 20, which makes the 119 expected rows.
  EXPECT_EQ(Deliver().delivered, OutboxDelivery::kBatchRows - 1);
  EXPECT_EQ(Deliver().delivered, 20);
  EXPECT_EQ(StoredRows(connectionString()), expected);
  ASSERT_EQ(journal->DeadLetters().size(), 1u);
  EXPECT_EQ(journal->DeadLetters()[0].entry.sequence, refused);
}

INSTANTIATE_TEST_SUITE_P(Backends, OutboxDeliveryWithoutBatchFormTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

INSTANTIATE_TEST_SUITE_P(Backends, OutboxDeliveryTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

}  // namespace
}  // namespace vistrand::test
