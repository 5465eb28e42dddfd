#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "timesync/RegistryTree.h"

namespace vistrand {

// Reads the text form of a registry export (.reg): "Windows Registry Editor
// Version 5.00" (UTF-16 or UTF-8) or "REGEDIT4" (eight-bit). Keys of the
// local-machine hive are kept; other hives are passed over. A line that can't
// be read is logged with its line number and skipped, so one bad value costs
// only that value.
class RegistryExportReader {
 public:
  explicit RegistryExportReader(QString sourceName);

  // nullopt (logged) when the contents are not a registry export.
  std::optional<RegistryTree> read(const QByteArray& contents);
  // nullopt (logged) when the file can't be opened or is not a registry export.
  static std::optional<RegistryTree> ReadFile(const QString& path);

 private:
  void readLine(const QString& text);
  void readKeyLine(const QString& line);
  void readValueLine(const QString& line);
  RegistryValue readData(const QString& data) const;
  [[noreturn]] void fail(const QString& problem) const;

  QString sourceName_;
  RegistryTree tree_;
  int lineNumber_ = 0;
  bool unicodeTexts_ = true;  // version 5 keeps texts as UTF-16, REGEDIT4 as eight-bit
  bool inKey_ = false;        // false before the first key and inside keys of other hives
  bool seenKey_ = false;
  QString keyPath_;
};

}  // namespace vistrand
