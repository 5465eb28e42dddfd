#include "foundation/DateTimeText.h"

#include <gtest/gtest.h>

#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using DateTimeTextTest = test::ProgramFolderFixture;

TEST_F(DateTimeTextTest, UsFormatOfTheAcceptedTexts) {
  struct Case {
    const char* text;
    const char* formatted;
  };
  const Case cases[] = {
      // The alert start time: month/day/year with a 24-hour clock.
      {"12/11/2009 15:04:05", "12/11/2009 03:04:05 PM"},
      {"01/02/2023 00:00:00", "01/02/2023 12:00:00 AM"},
      {"01/02/2023 12:30:00", "01/02/2023 12:30:00 PM"},
      {"1/2/2023 9:05:00", "01/02/2023 09:05:00 AM"},
      // The generated alarm's start time: the system's default form.
      {"1/2/2023 3:04:05 PM", "01/02/2023 03:04:05 PM"},
      {"12/31/2023 12:00:00 AM", "12/31/2023 12:00:00 AM"},
      {"12/31/2023 11:59:59 pm", "12/31/2023 11:59:59 PM"},
      {"02/29/2024-23:59:59", "02/29/2024 11:59:59 PM"},
      {"2023/07/04 18:00:00", "07/04/2023 06:00:00 PM"},
      {"2023-07-04 18:00:00", "07/04/2023 06:00:00 PM"},
      {"2023-07-04T18:00:00", "07/04/2023 06:00:00 PM"},
      {"07/04/2023 18:00", "07/04/2023 06:00:00 PM"},
      {"07/04/2023", "07/04/2023 12:00:00 AM"},
      {"  07/04/2023 18:00:00  ", "07/04/2023 06:00:00 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeUSFormat(QString::fromLatin1(c.text)), c.formatted) << c.text;
  EXPECT_TRUE(mainLogLines().isEmpty());
}

TEST_F(DateTimeTextTest, TextsThatAreNoDateTimeAreLoggedFailures) {
  const char* const texts[] = {"",
                               "yesterday",
                               "13/01/2023 10:00:00",
                               "02/30/2023 10:00:00",
                               "12/11/2009 25:00:00",
                               "12/11/09 10:00:00",
                               "11.12.2009 10:00:00"};
  for (const char* text : texts) EXPECT_EQ(DateTimeUSFormat(QString::fromLatin1(text)), QString()) << text;
  const QStringList lines = mainLogLines();
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(texts)));
  EXPECT_TRUE(lines[1].contains(QStringLiteral("??? modAllConst, DateTimeUSFormat() ??? ERROR, Line: ")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(", Type mismatch: not a date-time: yesterday")));
}

TEST_F(DateTimeTextTest, AnHourSkippedByDaylightSavingIsStillReformatted) {
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "America/New_York");
  tzset();
  const bool skippedLocally = !ParseDateTimeText(QStringLiteral("03/08/2020 02:30:00")).has_value();
  const QString formatted = DateTimeUSFormat(QStringLiteral("03/08/2020 02:30:00"));
  const auto wallClock = ParseWallClockText(QStringLiteral("03/08/2020 02:30:00"));
  if (zone.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", zone);
  tzset();
  EXPECT_TRUE(skippedLocally);  // the zone took effect: 02:30 does not exist there that night
  EXPECT_EQ(formatted, QStringLiteral("03/08/2020 02:30:00 AM"));
  ASSERT_TRUE(wallClock.has_value());
  EXPECT_EQ(DateTimeUSFormat(wallClock->addSecs(3600)), QStringLiteral("03/08/2020 03:30:00 AM"));
}

TEST_F(DateTimeTextTest, WallClockTextsAsADvrSendsThemAndOthers) {
  const struct {
    const char* text;
    QDateTime expected;  // invalid: not a date-time
  } cases[] = {
      {"01/02/2027 20:15:30", QDateTime(QDate(2027, 1, 2), QTime(20, 15, 30), Qt::UTC)},
      {"01/02/2027-20:15:30", QDateTime(QDate(2027, 1, 2), QTime(20, 15, 30), Qt::UTC)},
      {"1/2/2027 0:00:00", QDateTime(QDate(2027, 1, 2), QTime(0, 0, 0), Qt::UTC)},
      {"  12/31/2026 23:59:59 ", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::UTC)},
      {"02/29/2028 10:00:00", QDateTime(QDate(2028, 2, 29), QTime(10, 0, 0), Qt::UTC)},
      {"03/08/2020 02:30:00", QDateTime(QDate(2020, 3, 8), QTime(2, 30, 0), Qt::UTC)},
      {"01/02/2027 08:15:30 PM", QDateTime(QDate(2027, 1, 2), QTime(20, 15, 30), Qt::UTC)},
      {"2027-01-02 20:15:30", QDateTime(QDate(2027, 1, 2), QTime(20, 15, 30), Qt::UTC)},
      {"02/29/2027 10:00:00", {}},
      {"13/01/2027 10:00:00", {}},
      {"01/32/2027 10:00:00", {}},
      {"01/02/2027 24:00:00", {}},
      {"01/02/2027 10:00:61", {}},
      {"01/02/2027 10:00:00x", {}},
      {"01/02/2027 10:00", QDateTime(QDate(2027, 1, 2), QTime(10, 0, 0), Qt::UTC)},
      {"01/02/2027 10:00:", {}},
      {"\u0661/02/2027 10:00:00", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = ParseWallClockText(QString::fromUtf8(c.text));
    if (!c.expected.isValid()) {
      EXPECT_FALSE(read.has_value()) << read->toString(Qt::ISODate).toStdString();
      continue;
    }
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.expected);
    EXPECT_EQ(read->timeSpec(), Qt::UTC);
  }
}

TEST_F(DateTimeTextTest, OtherFormsOfADateTime) {
  const QDateTime when(QDate(2023, 7, 4), QTime(18, 5, 9));
  EXPECT_EQ(DateTimeUSFormat(when), QStringLiteral("07/04/2023 06:05:09 PM"));
  EXPECT_EQ(DefaultDateTimeText(when), QStringLiteral("7/4/2023 6:05:09 PM"));
  EXPECT_EQ(EventDateTimeText(when), QStringLiteral("2023/07/04 18:05:09"));
  EXPECT_EQ(ParseDateTimeText(DefaultDateTimeText(when)), when);
  EXPECT_EQ(ParseDateTimeText(EventDateTimeText(when)), when);
}

struct FormsCase {
  QDateTime when;
  const char* us;
  const char* plain;
  const char* event;
  const char* alert;
};

TEST_F(DateTimeTextTest, EachFormAroundTheHoursAndDaysWhereItsFieldsTurn) {
  const FormsCase cases[] = {
      {QDateTime(QDate(2027, 1, 2), QTime(0, 0, 0)), "01/02/2027 12:00:00 AM", "1/2/2027 12:00:00 AM",
       "2027/01/02 00:00:00", "01/02/2027 00:00:00"},
      {QDateTime(QDate(2027, 1, 2), QTime(0, 59, 59)), "01/02/2027 12:59:59 AM", "1/2/2027 12:59:59 AM",
       "2027/01/02 00:59:59", "01/02/2027 00:59:59"},
      {QDateTime(QDate(2027, 10, 20), QTime(9, 8, 7)), "10/20/2027 09:08:07 AM", "10/20/2027 9:08:07 AM",
       "2027/10/20 09:08:07", "10/20/2027 09:08:07"},
      {QDateTime(QDate(2027, 12, 31), QTime(12, 0, 0)), "12/31/2027 12:00:00 PM", "12/31/2027 12:00:00 PM",
       "2027/12/31 12:00:00", "12/31/2027 12:00:00"},
      {QDateTime(QDate(2027, 12, 31), QTime(13, 0, 0)), "12/31/2027 01:00:00 PM", "12/31/2027 1:00:00 PM",
       "2027/12/31 13:00:00", "12/31/2027 13:00:00"},
      {QDateTime(QDate(2027, 12, 31), QTime(23, 59, 59, 999)), "12/31/2027 11:59:59 PM",
       "12/31/2027 11:59:59 PM", "2027/12/31 23:59:59", "12/31/2027 23:59:59"},
      {QDateTime(QDate(999, 3, 4), QTime(5, 6, 7)), "03/04/0999 05:06:07 AM", "3/4/0999 5:06:07 AM",
       "0999/03/04 05:06:07", "03/04/0999 05:06:07"},
      {QDateTime(QDate(9999, 12, 31), QTime(23, 0, 0), Qt::UTC), "12/31/9999 11:00:00 PM",
       "12/31/9999 11:00:00 PM", "9999/12/31 23:00:00", "12/31/9999 23:00:00"},
      {QDateTime(), "", "", "", ""},
  };
  for (const FormsCase& c : cases) {
    EXPECT_EQ(DateTimeUSFormat(c.when), QString::fromLatin1(c.us)) << c.us;
    EXPECT_EQ(DefaultDateTimeText(c.when), QString::fromLatin1(c.plain)) << c.plain;
    EXPECT_EQ(EventDateTimeText(c.when), QString::fromLatin1(c.event)) << c.event;
    EXPECT_EQ(AlertDateTimeText(c.when), QString::fromLatin1(c.alert)) << c.alert;
    QByteArray appended("head ");
    AppendDateTimeUSFormat(appended, c.when);
    EXPECT_EQ(appended, QByteArray("head ") + c.us);
  }
}

}  // namespace
}  // namespace vistrand
