#include "dvrprotocol/DvrElementReader.h"

#include <QStringList>
#include <algorithm>

namespace vistrand {
namespace {

bool IsPlainNameCharacter(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// The name between "<" and the first ">" after it.
bool IsNameTaken(QStringView name, DvrElementNames names) {
  if (names == DvrElementNames::Any) return !name.contains(u'<') && !name.startsWith(u'/');
  return !name.isEmpty() && std::all_of(name.begin(), name.end(), IsPlainNameCharacter);
}

// Room made at once for the elements of a text: more than any report or answer has.
constexpr qsizetype kElementsReserved = 32;

// The names every report and answer repeats, shared instead of copied for each element.
const QStringList& CommonNames() {
  static const QStringList names = {
      QStringLiteral("EVENT"),   QStringLiteral("RESPONSE"),  QStringLiteral("MESSAGE"),
      QStringLiteral("VS"),      QStringLiteral("CHANNEL"),   QStringLiteral("TYPE"),
      QStringLiteral("STATUS"),  QStringLiteral("TIMESTAMP"), QStringLiteral("VIEW"),
      QStringLiteral("ADDRESS"), QStringLiteral("PORT")};
  return names;
}

QString NameText(QStringView name) {
  for (const QString& common : CommonNames())
    if (common.size() == name.size() && common == name) return common;
  return name.toString();
}

}  // namespace

std::optional<DvrElements> ReadDvrElements(QStringView text, DvrElementNames names) {
  DvrElements elements;
  // Two "<" for each element of a text that reads; a DVR's text of nothing but "<" gets no more room.
  elements.reserve(std::min<qsizetype>(text.count(u'<') / 2, kElementsReserved));
  qsizetype at = 0;
  while (at < text.size()) {
    if (text[at] != u'<') return std::nullopt;
    const qsizetype nameEnd = text.indexOf(u'>', at + 1);
    if (nameEnd < 0) return std::nullopt;
    const QStringView name = text.sliced(at + 1, nameEnd - at - 1);
    if (!IsNameTaken(name, names)) return std::nullopt;
    const qsizetype valueStart = nameEnd + 1;
    const qsizetype valueEnd = text.indexOf(u'<', valueStart);
    if (valueEnd < 0) return std::nullopt;
    const qsizetype closeEnd = valueEnd + 2 + name.size();
    if (closeEnd >= text.size() || text[valueEnd + 1] != u'/' ||
        text.sliced(valueEnd + 2, name.size()) != name || text[closeEnd] != u'>') {
      return std::nullopt;
    }
    elements.append({NameText(name), text.sliced(valueStart, valueEnd - valueStart).toString()});
    at = closeEnd + 1;
  }
  if (elements.isEmpty()) return std::nullopt;
  return elements;
}

}  // namespace vistrand
