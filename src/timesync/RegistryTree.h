#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "timesync/RegistryValue.h"

namespace vistrand {

// An in-memory copy of part of the local-machine registry hive: keys with
// sub-keys and named values, looked up without regard to case, sub-keys
// enumerated in the registry's order (by upper-cased name). Paths are
// backslash-separated, relative to the hive, such as
// "Software\Microsoft\Windows NT\CurrentVersion\Time Zones".
class RegistryTree {
 public:
  void addKey(const QString& path);     // creates the key and every missing parent
  void removeKey(const QString& path);  // the key with all its sub-keys
  void setValue(const QString& keyPath, const QString& name, RegistryValue value);

  bool hasKey(const QString& path) const;
  // The name of the index-th sub-key (from 0); nullopt past the last or when the key is missing.
  std::optional<QString> subKeyName(const QString& path, int index) const;
  // nullptr when the key or the value is missing. Names are matched without regard to case.
  const RegistryValue* value(const QString& keyPath, const QString& name) const;

  // Sub-key names and value names in enumeration order, for writing the tree out.
  QStringList subKeyNames(const QString& path) const;
  QStringList valueNames(const QString& keyPath) const;

 private:
  struct Key {
    QMap<QString, QString> subKeys;                           // upper-cased name -> name as spelt
    QMap<QString, std::pair<QString, RegistryValue>> values;  // upper-cased name -> (name, value)
  };
  static QString Normalised(const QString& path);
  const Key* find(const QString& path) const;

  std::map<QString, Key> keys_;  // upper-cased normalised path -> key; "" is the hive itself
};

}  // namespace vistrand
