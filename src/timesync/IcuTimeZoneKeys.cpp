/*
 * Builds a registry-shaped tree of Windows time zones from ICU's data. IcuTimeZoneKeys walks ICU's
 * Windows zone map, and for each Windows id GeneratedZone finds the ICU zone, takes its offsets
 * and switch dates from RulesNear and composes the names. The results are stored as four values
 * under the zone's key. ICU errors become raised failures through Check, and the Trap they land in
 * decides whether one zone or the rest of the walk is lost.
 */
#include "timesync/IcuTimeZoneKeys.h"

#include <unicode/basictz.h>
#include <unicode/locid.h>
#include <unicode/tznames.h>
#include <unicode/tzrule.h>
#include <unicode/ures.h>

#include <memory>

#include "foundation/FailureTrap.h"
#include "timesync/IcuText.h"
#include "timesync/IcuZoneRule.h"
#include "timesync/TimeZoneRegistryKeys.h"
#include "timesync/UDTTimeZone.h"

namespace vistrand {
namespace {

const QString kProcedure = QStringLiteral("modTimeZone, IcuTimeZoneKeys");

// Lets unique_ptr close a bundle on each way out, including a failure raised halfway through the
// walk.
struct ResourceCloser {
  void operator()(UResourceBundle* bundle) const { ures_close(bundle); }
};
using Resource = std::unique_ptr<UResourceBundle, ResourceCloser>;

void Check(UErrorCode status, const QString& what) {
  // U_FAILURE is false for ICU's warning codes, so a result found by fallback passes.
  if (U_FAILURE(status)) Raise(what + QStringLiteral(": ") + QString::fromLatin1(u_errorName(status)));
}

// "(GMT-05:00) " for a bias of 300 minutes, "(GMT) " for none.
QString OffsetText(std::int32_t bias) {
  if (bias == 0) return QStringLiteral("(GMT) ");
  // A bias counts minutes from local time to UTC, so its sign is the reverse of the printed one:
  // -330 gives "(GMT+05:30) ". The sign is printed apart from the digits, hence the absolute value
  // before the division.
  const std::int32_t offset = -bias;
  const std::int32_t minutes = offset < 0 ? -offset : offset;
  return QStringLiteral("(GMT%1%2:%3) ")
      .arg(QChar(offset < 0 ? u'-' : u'+'))
      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// "Eastern Time (New York)": the zone's generic (else standard) name and its city, as far as ICU has them.
QString ReadableName(const icu::UnicodeString& zoneId, const QString& windowsId, UDate date,
                     const icu::TimeZoneNames& names) {
  icu::UnicodeString canonical;
  UBool isSystem = false;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getCanonicalID(zoneId, canonical, isSystem, status);
  // The names are looked up by canonical id; if ICU can't give one, the id as it stands is tried.
  if (U_FAILURE(status)) canonical = zoneId;
  icu::UnicodeString name;
  icu::UnicodeString city;
  names.getDisplayName(canonical, UTZNM_LONG_GENERIC, date, name);
  if (name.isEmpty()) names.getDisplayName(canonical, UTZNM_LONG_STANDARD, date, name);
  names.getExemplarLocationName(canonical, city);
  // With neither a name nor a city the Windows id stands in, so the display text is not left with
  // the offset alone.
  if (name.isEmpty() && city.isEmpty()) return windowsId;
  if (name.isEmpty()) return ToQString(city);
  if (city.isEmpty()) return ToQString(name);
  return ToQString(name) + QStringLiteral(" (") + ToQString(city) + u')';
}

TimeZoneInformation RulesNear(const icu::BasicTimeZone& zone, UDate date, int year) {
  icu::InitialTimeZoneRule* initialRule = nullptr;
  icu::AnnualTimeZoneRule* standardRule = nullptr;
  icu::AnnualTimeZoneRule* daylightRule = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  zone.getSimpleRulesNear(date, initialRule, standardRule, daylightRule, status);
  // ICU hands the three rules over to the caller. They are owned before the status is checked, so
  // a raised failure doesn't leak them.
  const std::unique_ptr<icu::InitialTimeZoneRule> initial(initialRule);
  const std::unique_ptr<icu::AnnualTimeZoneRule> standard(standardRule);
  const std::unique_ptr<icu::AnnualTimeZoneRule> daylight(daylightRule);
  Check(status, QStringLiteral("no rules near the date"));

  TimeZoneInformation tzi;
  // ICU offsets are milliseconds east of UTC, Bias is minutes the other way: 19800000 (five and a
  // half hours) becomes -330.
  if (!standard || !daylight) {
    // No yearly daylight saving: the offset in force is the zone's standard offset, the dates stay empty.
    tzi.Bias = -(initial->getRawOffset() + initial->getDSTSavings()) / 60000;
    return tzi;
  }
  // For New York, raw is -18000000 and savings 3600000, giving a Bias of 300 and a DaylightBias of
  // -60, so 240 minutes in summer.
  const std::int32_t raw = standard->getRawOffset();
  const std::int32_t savings = daylight->getDSTSavings();
  tzi.Bias = -raw / 60000;
  tzi.DaylightBias = -savings / 60000;
  // The last argument is the saving in force just before each switch: none before daylight time
  // starts, the full saving before it ends.
  tzi.DaylightDate = IcuRuleToSystemTime(*daylight->getRule(), year, raw, 0);
  tzi.StandardDate = IcuRuleToSystemTime(*standard->getRule(), year, raw, savings);
  return tzi;
}

UDTTimeZone GeneratedZone(const QString& windowsId, UDate date, int year, const icu::TimeZoneNames& names) {
  icu::UnicodeString zoneId;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getIDForWindowsID(ToUnicodeString(windowsId), nullptr, zoneId, status);
  Check(status, QStringLiteral("no zone for ") + windowsId);
  // An unknown Windows id isn't an ICU error: the status stays good and the id comes back empty,
  // so it needs this test of its own.
  if (zoneId.isEmpty()) Raise(QStringLiteral("no zone for ") + windowsId);
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(zoneId));
  // Only a BasicTimeZone can list its transition rules. The pointer is borrowed from zone and must
  // not outlive it.
  const auto* rules = dynamic_cast<const icu::BasicTimeZone*>(zone.get());
  if (!rules) Raise(QStringLiteral("no transition rules for ") + ToQString(zoneId));

  UDTTimeZone element;
  element.TZI = RulesNear(*rules, date, year);
  // Needs TZI filled first. It uses Bias alone, so the text shows the standard offset in summer
  // too.
  element.Display = OffsetText(element.TZI.Bias) + ReadableName(zoneId, windowsId, date, names);
  element.Std = windowsId;
  // "Eastern Standard Time" gives "Eastern Daylight Time"; an id without "Standard", such as
  // "UTC", is used for both. The replacement works on a copy, as replace() changes its string in
  // place.
  element.Dlt = windowsId.contains(QLatin1String("Standard"))
                    ? QString(windowsId).replace(QLatin1String("Standard"), QLatin1String("Daylight"))
                    : windowsId;
  return element;
}

}  // namespace

// If the zone map or the names can't be opened, the tree comes back empty, without even the top
// key.
RegistryTree IcuTimeZoneKeys(const QDateTime& near) {
  RegistryTree tree;
  Trap(kProcedure, [&] {
    UErrorCode status = U_ZERO_ERROR;
    const Resource top(ures_openDirect(nullptr, "windowsZones", &status));
    const Resource map(ures_getByKey(top.get(), "mapTimezones", nullptr, &status));
    // One check covers both calls above, since ICU functions do nothing when handed a status that
    // has already failed.
    Check(status, QStringLiteral("ICU has no Windows zone map"));
    const std::unique_ptr<icu::TimeZoneNames> names(
        icu::TimeZoneNames::createInstance(icu::Locale::getUS(), status));
    Check(status, QStringLiteral("ICU has no zone names"));

    tree.addKey(kTimeZonesKeyNT);
    const UDate date = static_cast<UDate>(near.toMSecsSinceEpoch());
    const int year = near.date().year();
    ures_resetIterator(map.get());
    while (ures_hasNext(map.get())) {
      const Resource entry(ures_getNextResource(map.get(), nullptr, &status));
      // Outside the inner Trap on purpose of scope: a map that can't be read ends the walk, and
      // the zones added so far are kept.
      Check(status, QStringLiteral("ICU's Windows zone map can't be read"));
      const QString windowsId = QString::fromLatin1(ures_getKey(entry.get()));
      // A zone that fails is left out and the walk goes on. Its element is complete before the
      // first setValue, so a failed conversion leaves no half-filled key.
      Trap(kProcedure, [&] {
        const UDTTimeZone element = GeneratedZone(windowsId, date, year, *names);
        const QString key = kTimeZonesKeyNT + u'\\' + windowsId;
        tree.setValue(key, QStringLiteral("Display"), RegistryValue::Text(element.Display));
        tree.setValue(key, QStringLiteral("Std"), RegistryValue::Text(element.Std));
        tree.setValue(key, QStringLiteral("Dlt"), RegistryValue::Text(element.Dlt));
        tree.setValue(key, QStringLiteral("TZI"), RegistryValue::Binary(element.TZI.ToBytes()));
      });
    }
  });
  return tree;
}

}  // namespace vistrand
