/*
 * Writes a RegistryTree as version 5 export text. The tree is walked from its root, each key
 * before its sub-keys, and the finished text is encoded once at the end. The quoting and line
 * wrapping match what RegistryExportReader undoes.
 */
#include "timesync/RegistryExportWriter.h"

#include <QStringEncoder>

namespace vistrand {
namespace {

// Backslashes must be doubled first; in the other order the backslash put before a quote would be
// doubled too.
QString Quoted(const QString& text) {
  QString escaped = text;
  escaped.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
  return u'"' + escaped + u'"';
}

// "hex:" and the bytes, wrapped like the registry editor's lines.
QString HexData(const QByteArray& bytes, qsizetype nameLength) {
  QString data = QStringLiteral("hex:");
  qsizetype column = nameLength + 1 + data.size();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const QString byte = QStringLiteral("%1").arg(static_cast<uchar>(bytes[i]), 2, 16, QLatin1Char('0'));
    const bool last = i + 1 == bytes.size();
    data += byte;
    column += 2;
    if (last) break;
    data += u',';
    ++column;
    // A continuation line starts at column 2 and each byte with its comma takes 3, so it breaks
    // after 25 bytes, at 77. The last byte has left the loop by then, so no backslash is left
    // dangling.
    if (column > 76) {
      data += QLatin1String("\\\r\n  ");
      column = 2;
    }
  }
  return data;
}

void WriteKey(const RegistryTree& tree, const QString& path, QString& out) {
  if (!path.isEmpty()) {
    out += QStringLiteral("[HKEY_LOCAL_MACHINE\\") + path + QStringLiteral("]\r\n");
    for (const QString& name : tree.valueNames(path)) {
      // The name comes from the same key's list, so the value exists.
      const RegistryValue* value = tree.value(path, name);
      const QString quotedName = name.isEmpty() ? QStringLiteral("@") : Quoted(name);
      const QString data = value->type == RegistryValue::Type::Text
                               ? Quoted(value->text)
                               : HexData(value->bytes, quotedName.size());
      out += quotedName + u'=' + data + QStringLiteral("\r\n");
    }
    out += QStringLiteral("\r\n");
  }
  for (const QString& name : tree.subKeyNames(path)) {
    WriteKey(tree, path.isEmpty() ? name : path + u'\\' + name, out);
  }
}

}  // namespace

QByteArray RegistryExportText(const RegistryTree& tree) {
  QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
  WriteKey(tree, QString(), text);
  QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
  return utf16(text);
}

}  // namespace vistrand
