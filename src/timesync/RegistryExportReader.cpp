/*
 * Reads registry export text into a RegistryTree. The bytes are decoded, split into lines and
 * joined at trailing backslashes; the first non-blank line must be a known header, which also
 * decides how text stored as hex is decoded. Each later line is then read in its own trap, as a
 * key line or a value line. Key lines set the state that value lines depend on: the current key,
 * and whether its values are kept. The order of lines therefore matters.
 */
#include "timesync/RegistryExportReader.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>

#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

const QString kProcedure = QStringLiteral("modTimeZone, ReadRegistryExport");
const QString kHeaderVersion5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kHeaderVersion4 = QStringLiteral("REGEDIT4");

// A byte order mark decides the encoding and is cut off. Without one the bytes are read as UTF-8,
// and if they aren't valid UTF-8, each byte becomes one Latin-1 character.
QString DecodeFile(const QByteArray& contents) {
  if (contents.startsWith("\xFF\xFE")) {
    return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)(contents.mid(2));
  }
  if (contents.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(contents.mid(3));
  QStringDecoder utf8(QStringDecoder::Utf8);
  // The decoder does its work when its result is turned into a QString, so hasError() may be asked
  // only after this.
  QString text = utf8(contents);
  return utf8.hasError() ? QString::fromLatin1(contents) : text;
}

// Physical lines joined where a line ends in a backslash; each with the number of its first line.
std::vector<std::pair<int, QString>> LogicalLines(const QString& text) {
  std::vector<std::pair<int, QString>> lines;
  const QStringList physical = text.split(u'\n');
  bool continuing = false;
  for (qsizetype i = 0; i < physical.size(); ++i) {
    QString line = physical[i];
    if (line.endsWith(u'\r')) line.chop(1);
    // The indent of a continuation line is dropped, so "hex:01,\" followed by "  02" joins to
    // "hex:01,02".
    QString piece = continuing ? line.trimmed() : line;
    const bool continues = piece.trimmed().endsWith(u'\\');
    if (continues) {
      while (piece.endsWith(u' ') || piece.endsWith(u'\t')) piece.chop(1);
      piece.chop(1);
    }
    // A first line never continues another, so lines.back() exists whenever this is true.
    if (continuing) {
      lines.back().second += piece;
    } else {
      lines.emplace_back(static_cast<int>(i) + 1, piece);
    }
    continuing = continues;
  }
  return lines;
}

// A quoted text from position pos (at the opening quote); pos ends after the closing quote.
std::optional<QString> QuotedText(const QString& line, qsizetype& pos) {
  // The closing quote is the first one not preceded by an escaping backslash. For "Std"="x" the
  // result is Std and pos is 5, at the equals sign; without a closing quote the result is nullopt.
  QString text;
  for (++pos; pos < line.size(); ++pos) {
    QChar c = line[pos];
    if (c == u'"') {
      ++pos;
      return text;
    }
    // A backslash makes the next character literal, which undoes the doubled backslashes and
    // escaped quotes of the export.
    if (c == u'\\' && pos + 1 < line.size()) c = line[++pos];
    text += c;
  }
  return std::nullopt;
}

// Blank data is a valid empty value, but an empty item between commas or after the last one makes
// the whole list unreadable.
std::optional<QByteArray> HexBytes(const QString& list) {
  QByteArray bytes;
  if (list.trimmed().isEmpty()) return bytes;
  for (const QString& item : list.split(u',')) {
    const QString digits = item.trimmed();
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok || digits.size() > 2) return std::nullopt;
    bytes.append(static_cast<char>(value));
  }
  return bytes;
}

}  // namespace

RegistryExportReader::RegistryExportReader(QString sourceName) : sourceName_(std::move(sourceName)) {}

std::optional<RegistryTree> RegistryExportReader::ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    LogError(
        kProcedure,
        QStringLiteral("Can't open the registry export ") + path + QStringLiteral(": ") + file.errorString(),
        __LINE__);
    return std::nullopt;
  }
  // Each file gets a new reader, so no key state or values carry over from another file. The path
  // serves as the source name in messages.
  return RegistryExportReader(path).read(file.readAll());
}

std::optional<RegistryTree> RegistryExportReader::read(const QByteArray& contents) {
  const auto lines = LogicalLines(DecodeFile(contents));
  auto line = lines.begin();
  while (line != lines.end() && line->second.trimmed().isEmpty()) ++line;
  const QString header = line == lines.end() ? QString() : line->second.trimmed();
  if (header == kHeaderVersion5) {
    unicodeTexts_ = true;
  } else if (header == kHeaderVersion4) {
    unicodeTexts_ = false;
  } else {
    LogError(kProcedure,
             sourceName_ + QStringLiteral(" is not a registry export (first line: \"") + header + u'"' +
                 QStringLiteral(")"),
             __LINE__);
    return std::nullopt;
  }
  // A missing header has already returned, so line points at the header here and stepping past it
  // is valid.
  for (++line; line != lines.end(); ++line) {
    lineNumber_ = line->first;
    // A failure ends only this line's reading; the loop goes on with the next line and what the
    // tree already holds stays.
    Trap(kProcedure, [&] { readLine(line->second.trimmed()); });
  }
  return std::move(tree_);
}

// Doesn't return. Callers rely on this: they use an optional right after the check that calls
// fail, with no branch of their own.
void RegistryExportReader::fail(const QString& problem) const {
  Raise(sourceName_ + QStringLiteral(" line ") + QString::number(lineNumber_) + QStringLiteral(": ") +
        problem);
}

void RegistryExportReader::readLine(const QString& text) {
  // Two exports joined into one file repeat the first line, perhaps with its byte order mark.
  const QString line = text.startsWith(QChar(0xFEFF)) ? text.mid(1).trimmed() : text;
  if (line.isEmpty() || line.startsWith(u';') || line == kHeaderVersion5 || line == kHeaderVersion4) return;
  if (line.startsWith(u'[')) return readKeyLine(line);
  if (line.startsWith(u'"') || line.startsWith(u'@')) return readValueLine(line);
  fail(QStringLiteral("not a key or a value: ") + line);
}

void RegistryExportReader::readKeyLine(const QString& line) {
  if (!line.endsWith(u']')) fail(QStringLiteral("a key without its closing bracket: ") + line);
  QString path = line.mid(1, line.size() - 2);
  const bool removal = path.startsWith(u'-');
  if (removal) path.remove(0, 1);
  // Set for every hive, so that values under a foreign key are passed over and not reported as
  // coming before the first key.
  seenKey_ = true;
  // Cleared before the hive is looked at: after a foreign key or a removal, values have no key to
  // go to and are dropped.
  inKey_ = false;
  const qsizetype slash = path.indexOf(u'\\');
  const QString hive = path.left(slash < 0 ? path.size() : slash);
  if (hive.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) != 0 &&
      hive.compare(QLatin1String("HKLM"), Qt::CaseInsensitive) != 0) {
    return;  // another hive: nothing of ours
  }
  // A line that names only the hive gives the empty path, which is the root of the tree.
  const QString keyPath = slash < 0 ? QString() : path.mid(slash + 1);
  // Removal acts on what earlier lines built up, so a key that comes again later in the text is
  // created anew.
  if (removal) return tree_.removeKey(keyPath);
  keyPath_ = keyPath;
  inKey_ = true;
  tree_.addKey(keyPath_);
}

void RegistryExportReader::readValueLine(const QString& line) {
  if (!seenKey_) fail(QStringLiteral("a value before the first key: ") + line);
  qsizetype pos = 0;
  QString name;
  if (line.startsWith(u'@')) {
    pos = 1;  // the key's default value
  } else {
    const auto quoted = QuotedText(line, pos);
    if (!quoted) fail(QStringLiteral("a value name without its closing quote: ") + line);
    name = *quoted;
  }
  // pos is now just past the name, whether that was @ or a quoted text, and the equals sign must
  // follow directly.
  if (pos >= line.size() || line[pos] != u'=') fail(QStringLiteral("no \"=\" after the value name: ") + line);
  const QString data = line.mid(pos + 1).trimmed();
  // This comes before readData, so data of an unknown kind in another hive isn't reported.
  if (!inKey_ || data == QLatin1String("-")) return;  // another hive's value, or a value removal
  tree_.setValue(keyPath_, name, readData(data));
}

// Chooses the kind by how the data begins: a quote, "dword:" or "hex". Numbers have no type of
// their own in the tree and are kept as bytes.
RegistryValue RegistryExportReader::readData(const QString& data) const {
  if (data.startsWith(u'"')) {
    qsizetype pos = 0;
    const auto text = QuotedText(data, pos);
    // pos must have reached the end, so anything after the closing quote makes the value
    // unreadable.
    if (!text || pos != data.size())
      fail(QStringLiteral("a text value that is not one quoted text: ") + data);
    return RegistryValue::Text(*text);
  }
  if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
    const QString digits = data.mid(6);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok || digits.size() != 8) fail(QStringLiteral("a dword value that is not 8 hex digits: ") + data);
    char bytes[4];
    // Lowest byte first on every machine: dword:0000012c becomes the bytes 2c 01 00 00.
    qToLittleEndian(static_cast<quint32>(value), bytes);
    return RegistryValue::Binary(QByteArray(bytes, 4));
  }
  if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
    const qsizetype colon = data.indexOf(u':');
    // For hex(2):41,00 the type is "(2)" and the bytes start after the colon. Without a colon this
    // text is of no use, and the colon test below rejects the data.
    const QString type = data.mid(3, colon - 3);
    bool typeOk = type.isEmpty();
    int typeNumber = 3;  // hex: is a binary value
    if (!typeOk && type.startsWith(u'(') && type.endsWith(u')')) {
      typeNumber = type.mid(1, type.size() - 2).toInt(&typeOk, 16);
    }
    const auto bytes = colon < 0 || !typeOk ? std::nullopt : HexBytes(data.mid(colon + 1));
    if (!bytes) fail(QStringLiteral("a hex value that can't be read: ") + data);
    const bool text = typeNumber == 1 || typeNumber == 2 || typeNumber == 7;  // text, expandable, multi-text
    if (!text) return RegistryValue::Binary(*bytes);
    if (!unicodeTexts_) return RegistryValue::Text(QString::fromLatin1(*bytes));
    return RegistryValue::Text(
        QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)(*bytes));
  }
  fail(QStringLiteral("a value of a kind that can't be read: ") + data);
}

}  // namespace vistrand
