#include "hostdb/DBspCommandOutput.h"

#include <gtest/gtest.h>

#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseTestFixture.h"

namespace vistrand::test {
namespace {

const QString kErrorEntry = QStringLiteral("??? modAllConst2, DBspCommandOutput-() ??? ERROR");
const QString kDebugEntry = QStringLiteral("modAllConst2, DBspCommandOutput() ??? ");

const QString kAlarmStart = QStringLiteral("12/31/2009 11:59:58 PM");
const QString kAlarmEnd = QStringLiteral("01/01/2010 12:00:03 AM");

ProcedureParameters AlarmPairs(const QString& cameraName, const QString& start = kAlarmStart,
                               const QString& end = kAlarmEnd) {
  return {{QStringLiteral("@ID_DVR_Config"), QStringLiteral("1")},
          {QStringLiteral("@CameraName"), cameraName},
          {QStringLiteral("@StartTime"), start},
          {QStringLiteral("@EndTime"), end},
          {QStringLiteral("@Frames"), QStringLiteral("1")},
          {QStringLiteral("@AlarmType"), QStringLiteral("Gen. Alarm")}};
}

struct RunnerCase {
  const char* name;
  const char* procedure;
  std::int16_t cmdIndex;
  ProcedureParameters pairs;
  std::int32_t returnCode;
  int rows;  // rows of the record set; -1 when the run yields none
  std::vector<std::pair<const char*, const char*>> firstRow;
};

const RunnerCase kRunnerCases[] = {
    {"DvrByIp",
     "usp_DVR_Config_Select",
     15,
     {{"@IP", "10.1.1.20"}},
     0,
     1,
     {{"ID", "1"}, {"GlobalAddressID", "A100"}}},
    {"UnknownIpGivesNoRow", "usp_DVR_Config_Select", 15, {{"@IP", "10.9.9.9"}}, 0, 0, {}},
    {"CameraByIndex",
     "usp_DVR_Cameras_Select",
     2,
     {{"@ID_DVR_Config", "1"}, {"@CameraIndex", "1"}},
     0,
     1,
     {{"CameraName", "Yard"}, {"GlobalAddressID", "A100002"}}},
    {"EmptyNamesAreSkipped",
     "usp_DVR_Cameras_Select",
     2,
     {{"", "ignored"}, {"@ID_DVR_Config", "1"}, {"", ""}, {"@CameraIndex", "0"}, {"", "9"}},
     0,
     1,
     {{"CameraName", "Front door"}}},
    {"NamesCompareWithoutCase",
     "usp_DVR_Cameras_Select",
     2,
     {{"@id_dvr_config", "1"}, {"@CAMERAINDEX", "0"}},
     0,
     1,
     {{"CameraName", "Front door"}}},
    {"AlarmInsert",
     "usp_DVR_Alarms_Insert",
     1,
     AlarmPairs(QStringLiteral("Yard")),
     0,
     1,
     {{"StartTime", "2009-12-31 23:59:58"}, {"EndTime", "2010-01-01 00:00:03"}, {"blnMotion", "0"}}},
    {"AlarmInsertWithMotion",
     "usp_DVR_Alarms_Insert",
     1,
     [] {
       auto pairs = AlarmPairs(QStringLiteral("Front door"));
       pairs.push_back({QStringLiteral("@blnMotion"), QStringLiteral("1")});
       return pairs;
     }(),
     0,
     1,
     {{"blnMotion", "1"}}},
    {"UnknownProcedure", "usp_No_Such_Procedure", 1, {}, DatabaseError::kUnknownProcedure, -1, {}},
    {"UnknownParameter",
     "usp_DVR_Cameras_Select",
     2,
     {{"@ID_DVR_Config", "1"}, {"@Camera", "0"}},
     DatabaseError::kItemNotFound,
     -1,
     {}},
    {"NoCommandIndexSetsNoCmdIndex",
     "usp_DVR_Config_Select",
     -1,
     {{"@IP", "10.1.1.20"}},
     DatabaseError::kCommandFailed,
     -1,
     {}},
    {"UnknownCommandIndex",
     "usp_DVR_Config_Select",
     7,
     {{"@IP", "10.1.1.20"}},
     DatabaseError::kCommandFailed,
     -1,
     {}},
    {"ValueTooLongForColumn",
     "usp_DVR_Alarms_Insert",
     1,
     AlarmPairs(QString(65, u'x')),
     DatabaseError::kDataOverflow,
     -1,
     {}},
    {"NumberTooLarge",
     "usp_DVR_Cameras_Select",
     2,
     {{"@ID_DVR_Config", "1"}, {"@CameraIndex", "99999999999"}},
     DatabaseError::kDataOverflow,
     -1,
     {}},
    {"NotANumber",
     "usp_DVR_Cameras_Select",
     2,
     {{"@ID_DVR_Config", "one"}, {"@CameraIndex", "0"}},
     DatabaseError::kCannotConvertValue,
     -1,
     {}},
    {"NotADateTime",
     "usp_DVR_Alarms_Insert",
     1,
     AlarmPairs(QStringLiteral("Yard"), QStringLiteral("yesterday")),
     DatabaseError::kCannotConvertValue,
     -1,
     {}},
    {"ImpossibleDate",
     "usp_DVR_Alarms_Insert",
     1,
     AlarmPairs(QStringLiteral("Yard"), QStringLiteral("02/30/2010 10:00:00 AM")),
     DatabaseError::kCannotConvertValue,
     -1,
     {}},
    {"MissingRequiredValue",
     "usp_DVR_Alarms_Insert",
     1,
     {{"@ID_DVR_Config", "1"},
      {"@StartTime", "12/31/2009 11:59:58 PM"},
      {"@EndTime", "12/31/2009 11:59:59 PM"},
      {"@Frames", "1"},
      {"@AlarmType", "Gen. Alarm"}},
     DatabaseError::kConstraintViolation,
     -1,
     {}},
    {"MoreThan25Pairs",
     "usp_DVR_Config_Select",
     15,
     ProcedureParameters(26, {"@IP", "10.1.1.20"}),
     DatabaseError::kInvalidArgument,
     -1,
     {}},
};

class RunnerCaseTest : public DatabaseTestFixture {};

TEST_P(RunnerCaseTest, EveryCaseBehavesTheSameOnThisBackend) {
  for (const RunnerCase& c : kRunnerCases) {
    SCOPED_TRACE(c.name);
    const qsizetype errorsBefore = logLinesWith(kErrorEntry).size();
    auto& db = Database();
    db.lReturnCode = 12345;
    const auto records = DBspCommandOutput(db.lReturnCode, QString::fromLatin1(c.procedure), c.cmdIndex, {},
                                           db.lOutputValue, c.pairs);
    EXPECT_EQ(db.lReturnCode, c.returnCode);
    // A failure is logged once; a success not at all.
    EXPECT_EQ(logLinesWith(kErrorEntry).size() - errorsBefore, c.returnCode == 0 ? 0 : 1);
    if (c.rows < 0) {
      EXPECT_FALSE(records.has_value());
      continue;
    }
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(records->RowCount(), c.rows);
    for (const auto& [column, value] : c.firstRow) {
      EXPECT_EQ(records->Text(QString::fromLatin1(column)), QString::fromUtf8(value)) << column;
    }
  }
}

TEST_P(RunnerCaseTest, RepeatedAlarmCountsAsSuccessWithOneDebugEntry) {
  auto& db = Database();
  const auto pairs = AlarmPairs(QStringLiteral("Front door"));
  DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Alarms_Insert"), 1, {}, db.lOutputValue, pairs);
  ASSERT_EQ(db.lReturnCode, 0);
  DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Alarms_Insert"), 1, {}, db.lOutputValue, pairs);
  EXPECT_EQ(db.lReturnCode, 0);
  const QStringList debug = logLinesWith(kDebugEntry);
  ASSERT_EQ(debug.size(), 1);
  EXPECT_TRUE(debug.first().contains(QStringLiteral("-8  modAllConst2, DBspCommandOutput() ??? ")));
  EXPECT_TRUE(debug.first().contains(QStringLiteral("lReturnCode=-2147217873")));
  EXPECT_TRUE(logLinesWith(kErrorEntry).isEmpty());

  const auto stored =
      DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Alarms_Select"), 1, {}, db.lOutputValue,
                        {{QStringLiteral("@ID_DVR_Config"), QStringLiteral("1")}});
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->RowCount(), 1);
}

TEST_P(RunnerCaseTest, FailureTextNamesTheRunAndAll25Pairs) {
  auto& db = Database();
  DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Cameras_Select"), 2, QStringLiteral("@Out"),
                    db.lOutputValue,
                    {{QStringLiteral("@ID_DVR_Config"), QStringLiteral("1")},
                     {QStringLiteral("@Lens"), QStringLiteral("wide")}});
  const QStringList errors = logLinesWith(kErrorEntry);
  ASSERT_EQ(errors.size(), 1);
  QString tail = QStringLiteral(
      ", sStoredProcedure=usp_DVR_Cameras_Select, CmdIndex=2, OutputName=@Out, sLastName=@Lens, "
      "sLastValue=wide, "
      "lReturnCode=-2146825023, Name1=@ID_DVR_Config, Value1=1, Name2=@Lens, Value2=wide");
  for (int k = 3; k <= 25; ++k) tail += QStringLiteral(", Name%1=, Value%1=").arg(k);
  tail += QStringLiteral("---");
  EXPECT_TRUE(errors.first().endsWith(tail)) << qPrintable(errors.first());
  EXPECT_TRUE(errors.first().contains(QStringLiteral("Item cannot be found in the collection")));
}

TEST_P(RunnerCaseTest, OutputValueComesFromTheNamedParameter) {
  auto& db = Database();
  db.lOutputValue = 77;
  DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Cameras_Select"), 2,
                    QStringLiteral("@CameraIndex"), db.lOutputValue,
                    {{QStringLiteral("@ID_DVR_Config"), QStringLiteral("1")},
                     {QStringLiteral("@CameraIndex"), QStringLiteral("1")}});
  EXPECT_EQ(db.lReturnCode, 0);
  EXPECT_EQ(db.lOutputValue, 1);
  // A name that is no parameter leaves the value alone; the return value is 0.
  DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Config_Select"), 15, QStringLiteral("@Nothing"),
                    db.lOutputValue, {{QStringLiteral("@IP"), QStringLiteral("10.1.1.20")}});
  EXPECT_EQ(db.lOutputValue, 1);
  DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Config_Select"), 15,
                    QStringLiteral("@RETURN_VALUE"), db.lOutputValue,
                    {{QStringLiteral("@IP"), QStringLiteral("10.1.1.20")}});
  EXPECT_EQ(db.lOutputValue, 0);
}

TEST_P(RunnerCaseTest, DroppedConnectionFailsTheRunAndTheProcessGoesOn) {
  auto& db = Database();
  db.oConnection.reset();
  const auto records =
      DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Config_Select"), 15, {}, db.lOutputValue,
                        {{QStringLiteral("@IP"), QStringLiteral("10.1.1.20")}});
  EXPECT_FALSE(records.has_value());
  EXPECT_EQ(db.lReturnCode, DatabaseError::kConnectionClosed);
  EXPECT_EQ(logLinesWith(kErrorEntry).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, RunnerCaseTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

}  // namespace
}  // namespace vistrand::test
