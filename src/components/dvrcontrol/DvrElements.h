#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace vistrand {

// One element of a DVR text: "<" name ">" value "</" name ">".
struct DvrElement {
  QString name;
  QString value;
};
using DvrElements = QList<DvrElement>;

// Reads a flat run of elements with nothing between them and nothing escaped.
// A name is one or more letters, digits or underscores; a value holds no "<".
// nullopt when the text is anything else (an empty text included).
std::optional<DvrElements> ReadDvrElements(QStringView text);

// The value of the first element with this name (exact case), empty when there is none.
QString DvrElementValue(const DvrElements& elements, QStringView name);
bool HasDvrElement(const DvrElements& elements, QStringView name);

// "<" name ">" value "</" name ">".
QString DvrElementText(QStringView name, QStringView value);

}  // namespace vistrand
