#pragma once

#include <QDateTime>
#include <QString>
#include <ostream>

#include "support/ProgramFolderFixture.h"
#include "timesync/UDTTimeZone.h"

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vistrand::test {

// A program folder with the process-wide time-zone table and indexes back at
// their process-start values.
class TimeZoneFixture : public ProgramFolderFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void WriteEveryTraceLevel();

 public:
  static QString FixturePath(const QString& name);
};

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const QByteArray& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  bool wasSet_;
  QByteArray saved_;
};

// A calendar date-time (no zone).
QDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Rule dates: a yearly rule (the week-th dayOfWeek of month, 5 = last) and a day-of-month rule.
SystemTime Yearly(int month, int dayOfWeek, int week, int hour, int minute = 0);
SystemTime OnDay(int year, int month, int day, int hour);

UDTTimeZone Zone(const QString& display, const QString& std, int bias, int daylightBias = 0,
                 SystemTime daylightDate = {}, SystemTime standardDate = {});

// Zones of our own making.
UDTTimeZone
HarborZone();  // -05:00, daylight from the 2nd Sunday of March to the 1st Sunday of November, 02:00
UDTTimeZone
MeridianZone();  // +01:00, daylight from the last Sunday of March 02:00 to the last Sunday of October 03:00
UDTTimeZone
AustralZone();  // +10:00, daylight from the 1st Sunday of October 02:00 to the 1st Sunday of April 03:00
UDTTimeZone SteadyZone();  // +09:00, no daylight saving

}  // namespace vistrand::test
