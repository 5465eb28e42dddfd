#include "components/dvrcontrol/DvrElements.h"

namespace vistrand {
namespace {

bool IsNameCharacter(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

}  // namespace

std::optional<DvrElements> ReadDvrElements(QStringView text) {
  DvrElements elements;
  qsizetype at = 0;
  while (at < text.size()) {
    if (text[at] != u'<') return std::nullopt;
    qsizetype nameEnd = at + 1;
    while (nameEnd < text.size() && IsNameCharacter(text[nameEnd])) ++nameEnd;
    if (nameEnd == at + 1 || nameEnd >= text.size() || text[nameEnd] != u'>') return std::nullopt;
    const QStringView name = text.sliced(at + 1, nameEnd - at - 1);
    const qsizetype valueStart = nameEnd + 1;
    const qsizetype valueEnd = text.indexOf(u'<', valueStart);
    if (valueEnd < 0) return std::nullopt;
    const qsizetype closeEnd = valueEnd + 2 + name.size();
    if (closeEnd >= text.size() || text[valueEnd + 1] != u'/' ||
        text.sliced(valueEnd + 2, name.size()) != name || text[closeEnd] != u'>') {
      return std::nullopt;
    }
    elements.append({name.toString(), text.sliced(valueStart, valueEnd - valueStart).toString()});
    at = closeEnd + 1;
  }
  if (elements.isEmpty()) return std::nullopt;
  return elements;
}

QString DvrElementValue(const DvrElements& elements, QStringView name) {
  for (const auto& element : elements) {
    if (element.name == name) return element.value;
  }
  return {};
}

bool HasDvrElement(const DvrElements& elements, QStringView name) {
  for (const auto& element : elements) {
    if (element.name == name) return true;
  }
  return false;
}

QString DvrElementText(QStringView name, QStringView value) {
  QString text;
  text.reserve(2 * name.size() + value.size() + 5);
  text.append(u'<')
      .append(name)
      .append(u'>')
      .append(value)
      .append(QStringLiteral("</"))
      .append(name)
      .append(u'>');
  return text;
}

}  // namespace vistrand
