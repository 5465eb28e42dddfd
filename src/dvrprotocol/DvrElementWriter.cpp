#include "dvrprotocol/DvrElementWriter.h"

namespace vistrand {
namespace {

void AppendElement(QString& text, QStringView name, QStringView value) {
  text.append(u'<')
      .append(name)
      .append(u'>')
      .append(value)
      .append(QStringLiteral("</"))
      .append(name)
      .append(u'>');
}

}  // namespace

QString DvrElementText(QStringView name, QStringView value) {
  QString text;
  text.reserve(2 * name.size() + value.size() + 5);
  AppendElement(text, name, value);
  return text;
}

QString DvrElementsText(const DvrElements& elements) {
  qsizetype size = 0;
  for (const auto& element : elements) size += 2 * element.name.size() + element.value.size() + 5;
  QString text;
  text.reserve(size);
  for (const auto& element : elements) AppendElement(text, element.name, element.value);
  return text;
}

}  // namespace vistrand
