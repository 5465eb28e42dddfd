#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace vistrand {

// One element of a DVR text: "<" name ">" value "</" name ">". Requests,
// answers and event reports are flat runs of them (docs/dvr-protocol.md).
struct DvrElement {
  QString name;
  QString value;
};
using DvrElements = QList<DvrElement>;

// The value of the first element with this name (exact case), empty when there is none.
QString DvrElementValue(const DvrElements& elements, QStringView name);
bool HasDvrElement(const DvrElements& elements, QStringView name);

}  // namespace vistrand
