/*
 * Checks when GetTimeZoneList builds the shared table again and when it keeps the one it has. The
 * tests point the source settings at an export file in the program folder and hold the clock. A
 * mark written into the first zone tells the two outcomes apart: a new build replaces the list and
 * with it the mark.
 */
#include "timesync/TimeZoneTableOrigin.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "foundation/Clock.h"
#include "timesync/TimeZoneFixture.h"
#include "timesync/TimeZoneList.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

const QString kStamp = QStringLiteral("(a table built before)");

class TimeZoneTableOriginTest : public test::TimeZoneFixture {
 protected:
  void SetUp() override {
    TimeZoneFixture::SetUp();
    QFile fixture(FixturePath(QStringLiteral("time-zones.reg")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    exportBytes_ = fixture.readAll();
    writeFile(QStringLiteral("site-zones.reg"), exportBytes_);
    // The clock reads now_ at each call, so a test moves time by assigning to it. TearDown has to
    // take the clock away again because it refers to this object.
    SetLocalClock([this] { return now_; });
    TimeZones().sourceSettings = {TimeZoneSourceKind::RegistryExport, QStringLiteral("site-zones.reg")};
  }
  void TearDown() override {
    SetLocalClock({});
    TimeZoneFixture::TearDown();
  }

  // Builds the table and marks it, so that a later call shows whether it built the table again.
  void BuildAndStamp() {
    ASSERT_TRUE(GetTimeZoneList());
    ASSERT_FALSE(TimeZones().TimeZoneList.empty());
    TimeZones().TimeZoneList.front().Display = kStamp;
  }
  bool Stamped() const {
    return !TimeZones().TimeZoneList.empty() && TimeZones().TimeZoneList.front().Display == kStamp;
  }

  QByteArray exportBytes_;
  QDateTime now_ = test::At(2026, 3, 14, 23, 59, 0);
};

TEST_F(TimeZoneTableOriginTest, EachChangeOfOriginBuildsTheTableAgainAndNothingElseDoes) {
  // The cases run in order and now_ is not set back between them: 23:59:00 plus 50 seconds is
  // 23:59:50, still the same day, and 60 more give 00:00:50 on the next. The replaced file gains
  // only a comment line and the other file holds the same bytes, so a new build does not depend on
  // different zones.
  const struct {
    const char* change;
    std::function<void()> make;
    bool builtAgain;
  } cases[] = {
      {"nothing", [] {}, false},
      {"a minute later, the same day", [this] { now_ = now_.addSecs(50); }, false},
      {"the next day", [this] { now_ = now_.addSecs(60); }, true},
      {"the export file replaced",
       [this] { writeFile(QStringLiteral("site-zones.reg"), exportBytes_ + "\r\n; replaced\r\n"); }, true},
      {"another export file",
       [this] {
         writeFile(QStringLiteral("other-zones.reg"), exportBytes_);
         TimeZones().sourceSettings.registryExportPath = QStringLiteral("other-zones.reg");
       },
       true},
      {"the system's zone", [] { qputenv("TZ", "Asia/Tokyo"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const test::ScopedEnvironment tz("TZ", "America/New_York");
    BuildAndStamp();
    c.make();
    ASSERT_TRUE(GetTimeZoneList());
    EXPECT_EQ(!Stamped(), c.builtAgain);
    // Puts back path, file and origin, so that the next case starts with a fresh build and without
    // this one's changes.
    TimeZones().sourceSettings.registryExportPath = QStringLiteral("site-zones.reg");
    writeFile(QStringLiteral("site-zones.reg"), exportBytes_);
    TimeZones().tableOrigin.reset();
  }
}

TEST_F(TimeZoneTableOriginTest, AFailedBuildIsTriedAgainAtTheNextCall) {
  TimeZones().sourceSettings.registryExportPath = QStringLiteral("missing.reg");
  EXPECT_FALSE(GetTimeZoneList());
  // No origin is kept for a failed build; the next call has the same settings and must still
  // build.
  EXPECT_FALSE(TimeZones().tableOrigin);
  writeFile(QStringLiteral("missing.reg"), exportBytes_);
  EXPECT_TRUE(GetTimeZoneList());
  EXPECT_FALSE(TimeZones().TimeZoneList.empty());
}

}  // namespace
}  // namespace vistrand
