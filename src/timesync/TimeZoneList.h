#pragma once

#include <QString>

#include "timesync/RegistryTree.h"
#include "timesync/UDTTimeZone.h"

namespace vistrand {

// Fills the process-wide time-zone table (TimeZoneState.h) from the source
// its settings name, sorts it and finds the machine's zone; True on success.
// Runs at every Initialize of a server object; a table built from the same
// origin (TimeZoneTableOrigin.h) is kept as it is.
bool GetTimeZoneList();
// The same from given registry keys.
bool GetTimeZoneList(const RegistryTree& registry);

// Reads the zone keys under key into the table; True when the key exists.
bool GetTZICollection(const RegistryTree& registry, const QString& key);
bool EnumSubKeys(const RegistryTree& registry, const QString& key);

// One zone key's record and texts; an empty element when the key is missing.
UDTTimeZone GetRegValueLTZI(const RegistryTree& registry, const QString& key);
// A text value, trimmed; empty when it is missing or can't be read.
QString GetRegValueStr(const RegistryTree& registry, const QString& key, const QString& valueName);

// The text before the first NUL character (the whole text when it has none).
QString StripNulls(const QString& s);

// True: this platform answers as NT-based, major version 6 (which sets blnWindowsVersion6).
bool IsNT();

// The characters a registry text is read into; a longer text can't be read.
inline constexpr int kRegistryTextBufferLength = 2048;

}  // namespace vistrand
