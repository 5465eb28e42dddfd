/*
 * Builds the shared time-zone table from a tree of registry keys. The table at hand is kept while
 * its origin is unchanged; otherwise the zone keys are enumerated, each is read into one element,
 * and the result is sorted. Traps are nested on purpose: an unreadable value costs one field of
 * one zone, while a failure of the enumeration itself makes the build return false.
 */
#include "timesync/TimeZoneList.h"

#include "foundation/FailureTrap.h"
#include "timesync/TimeZoneRegistryKeys.h"
#include "timesync/TimeZoneSort.h"
#include "timesync/TimeZoneSource.h"
#include "timesync/TimeZoneState.h"
#include "timesync/TimeZoneTableOrigin.h"

namespace vistrand {
namespace {

const QString kModule = QStringLiteral("modTimeZone, ");

// A text value as it lands in a buffer of kRegistryTextBufferLength characters: a missing value leaves
// the buffer empty; a longer text doesn't fit and fails.
QString BufferedText(const RegistryTree& registry, const QString& key, const QString& valueName) {
  const RegistryValue* value = registry.value(key, valueName);
  if (!value) return {};
  const QString text = value->asText();
  if (text.size() > kRegistryTextBufferLength) {
    Raise(QStringLiteral("the value \"") + valueName + QStringLiteral("\" of ") + key +
          QStringLiteral(" holds ") + QString::number(text.size()) +
          QStringLiteral(" characters, more than ") + QString::number(kRegistryTextBufferLength));
  }
  return text;
}

// Removes only the space character; tabs and other white space stay.
QString TrimSpaces(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin] == u' ') ++begin;
  while (end > begin && text[end - 1] == u' ') --end;
  return text.mid(begin, end - begin);
}

TimeZoneInformation ReadTZI(const RegistryTree& registry, const QString& key) {
  const RegistryValue* value = registry.value(key, QStringLiteral("TZI"));
  // A zone without a TZI value gets an all-zero record, which converts like UTC without daylight
  // saving.
  if (!value) return {};
  const QByteArray bytes = value->asBytes();
  const auto tzi = TimeZoneInformation::FromBytes(bytes);
  if (!tzi) {
    Raise(QStringLiteral("the TZI value of ") + key + QStringLiteral(" holds ") +
          QString::number(bytes.size()) + QStringLiteral(" bytes, not ") +
          QString::number(TimeZoneInformation::kSize));
  }
  return *tzi;
}

}  // namespace

bool GetTimeZoneList() {
  return Trap(kModule + QStringLiteral("GetTimeZoneList"), false, [] {
    TimeZoneState& zones = TimeZones();
    // Taken before the source is read: if the export file changes during the build, the stored
    // origin is the older one and the next call builds again.
    TimeZoneTableOrigin origin = CurrentTableOrigin(zones.sourceSettings);
    // The origin alone isn't enough, because a key that exists but holds no zones also counts as
    // built.
    if (zones.tableOrigin == origin && !zones.TimeZoneList.empty()) return true;
    // Cleared before the build, so that a failed one leaves no origin behind and the next call
    // tries again.
    zones.tableOrigin.reset();
    const bool built = GetTimeZoneList(LoadTimeZoneRegistry(zones.sourceSettings));
    if (built) zones.tableOrigin = std::move(origin);
    return built;
  });
}

bool GetTimeZoneList(const RegistryTree& registry) {
  return Trap(kModule + QStringLiteral("GetTimeZoneList"), false, [&] {
    // IsNT also sets blnWindowsVersion6, which SortList reads to choose the value name of the
    // machine's zone, so this call must come before the sort.
    const QString key = IsNT() ? kTimeZonesKeyNT : kTimeZonesKeyWindows;
    if (GetTZICollection(registry, key)) {
      SortList(registry);
      return true;
    }
    LogAlwaysEventFile(QStringLiteral("Unable to locate Time Zones information in Registry under the key: ") +
                       QStringLiteral("\r\n") + key);
    return false;
  });
}

bool GetTZICollection(const RegistryTree& registry, const QString& key) {
  return Trap(kModule + QStringLiteral("GetTZICollection"), false,
              [&] { return EnumSubKeys(registry, key); });
}

bool EnumSubKeys(const RegistryTree& registry, const QString& key) {
  return Trap(kModule + QStringLiteral("EnumSubKeys"), false, [&] {
    if (!registry.hasKey(key)) return false;
    auto& list = TimeZones().TimeZoneList;
    for (int index = 0;; ++index) {
      const auto name = registry.subKeyName(key, index);
      if (!name) break;
      // A name of exactly 2048 characters is refused, while BufferedText accepts a value of that
      // length. The raise ends the whole enumeration, not just this zone.
      if (name->size() >= kRegistryTextBufferLength)
        Raise(QStringLiteral("a zone key name too long: ") + *name);
      // At index 0 this cuts a table from an earlier build down to one element; after that it
      // grows by one for each key.
      list.resize(static_cast<std::size_t>(index) + 1);  // earlier elements stay
      list[static_cast<std::size_t>(index)] = GetRegValueLTZI(registry, key + u'\\' + StripNulls(*name));
    }
    return true;
  });
}

UDTTimeZone GetRegValueLTZI(const RegistryTree& registry, const QString& key) {
  const QString procedure = kModule + QStringLiteral("GetRegValueLTZI");
  return Trap(procedure, UDTTimeZone{}, [&] {
    UDTTimeZone element;
    if (!registry.hasKey(key)) return element;
    // A value that can't be read is logged and leaves only its own field empty.
    Trap(procedure, [&] { element.TZI = ReadTZI(registry, key); });
    // Each text has its own trap, so a Display that is too long still leaves Std readable. Spaces
    // are kept, unlike in GetRegValueStr; the sort compares Display by character position.
    const auto text = [&](const char* valueName) {
      return Trap(procedure, QString(),
                  [&] { return StripNulls(BufferedText(registry, key, QString::fromLatin1(valueName))); });
    };
    element.Display = text("Display");
    element.Std = text("Std");
    element.Dlt = text("Dlt");
    element.MapID = text("MapID");
    return element;
  });
}

QString GetRegValueStr(const RegistryTree& registry, const QString& key, const QString& valueName) {
  // The NUL cut comes first: a text "UTC ", a NUL and leftovers becomes "UTC". Trimming first
  // would miss the space before the NUL.
  return Trap(kModule + QStringLiteral("GetRegValueStr"), QString(),
              [&] { return TrimSpaces(StripNulls(BufferedText(registry, key, valueName))); });
}

QString StripNulls(const QString& s) {
  const qsizetype nul = s.indexOf(QChar(0));
  return nul < 0 ? s : s.left(nul);
}

bool IsNT() {
  // The version query of this platform answers NT-based (platform 2), major version 6.
  TimeZones().blnWindowsVersion6 = true;
  return true;
}

}  // namespace vistrand
