/*
 * Supplies the shared set-up of the time-zone tests: a fixture that resets the process-wide zone
 * state before and after each test, a scoped environment variable, and builders for dates, rules
 * and zones.
 */
#include "timesync/TimeZoneFixture.h"

#include "foundation/LogSwitches.h"
#include "timesync/TimeZoneState.h"

namespace vistrand::test {

void TimeZoneFixture::SetUp() {
  ProgramFolderFixture::SetUp();
  ResetTimeZonesToProcessStart();
}

void TimeZoneFixture::TearDown() {
  // Runs while the program folder still exists, in the reverse order of SetUp.
  ResetTimeZonesToProcessStart();
  ProgramFolderFixture::TearDown();
}

// The bits are added with OR, so other debug flags stay as they are.
void TimeZoneFixture::WriteEveryTraceLevel() { Switches().DebugFlags |= kDebugFlagAllLevels; }

QString TimeZoneFixture::FixturePath(const QString& name) {
  return QStringLiteral(VISTRAND_TIMESYNC_FIXTURES) + u'/' + name;
}

// The old value is saved in the initializer list, before the body overwrites it. Only the name's
// pointer is kept, so the name must outlive the object.
ScopedEnvironment::ScopedEnvironment(const char* name, const QByteArray& value)
    : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
  qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  // Unset and empty are told apart because an empty TZ has a meaning of its own.
  if (wasSet_) {
    qputenv(name_, saved_);
  } else {
    qunsetenv(name_);
  }
}

QDateTime At(int year, int month, int day, int hour, int minute, int second) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

SystemTime Yearly(int month, int dayOfWeek, int week, int hour, int minute) {
  SystemTime t;
  t.month = static_cast<std::int16_t>(month);
  t.dayOfWeek = static_cast<std::int16_t>(dayOfWeek);
  // The day field holds the week number while the year stays at its default.
  t.day = static_cast<std::int16_t>(week);
  t.hour = static_cast<std::int16_t>(hour);
  t.minute = static_cast<std::int16_t>(minute);
  return t;
}

SystemTime OnDay(int year, int month, int day, int hour) {
  // Here the same field takes the day of the month, and the year set below marks that reading.
  SystemTime t = Yearly(month, 0, day, hour);
  t.year = static_cast<std::int16_t>(year);
  return t;
}

UDTTimeZone Zone(const QString& display, const QString& std, int bias, int daylightBias,
                 SystemTime daylightDate, SystemTime standardDate) {
  UDTTimeZone zone;
  zone.Display = display;
  zone.Std = std;
  // "Harbor Standard Time" gives "Harbor Daylight Time"; a name without "Standard" is kept
  // unchanged.
  zone.Dlt = QString(std).replace(QLatin1String("Standard"), QLatin1String("Daylight"));
  zone.TZI.Bias = bias;
  zone.TZI.DaylightBias = daylightBias;
  zone.TZI.DaylightDate = daylightDate;
  zone.TZI.StandardDate = standardDate;
  return zone;
}

UDTTimeZone HarborZone() {
  return Zone(QStringLiteral("(GMT-05:00) Harbor Time"), QStringLiteral("Harbor Standard Time"), 300, -60,
              Yearly(3, 0, 2, 2), Yearly(11, 0, 1, 2));
}

UDTTimeZone MeridianZone() {
  // The end is 03:00 because it is read on the daylight clock, like Austral's.
  return Zone(QStringLiteral("(GMT+01:00) Meridian Time"), QStringLiteral("Meridian Standard Time"), -60, -60,
              Yearly(3, 0, 5, 2), Yearly(10, 0, 5, 3));
}

UDTTimeZone AustralZone() {
  return Zone(QStringLiteral("(GMT+10:00) Austral Time"), QStringLiteral("Austral Standard Time"), -600, -60,
              Yearly(10, 0, 1, 2), Yearly(4, 0, 1, 3));
}

UDTTimeZone SteadyZone() {
  return Zone(QStringLiteral("(GMT+09:00) Steady Time"), QStringLiteral("Steady Standard Time"), -540);
}

}  // namespace vistrand::test
