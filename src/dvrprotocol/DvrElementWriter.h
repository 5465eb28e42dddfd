#pragma once

#include <QString>
#include <QStringView>

#include "dvrprotocol/DvrElement.h"

namespace vistrand {

// "<" name ">" value "</" name ">", the value as it stands: nothing is escaped.
QString DvrElementText(QStringView name, QStringView value);

// The elements one after another, nothing between them.
QString DvrElementsText(const DvrElements& elements);

}  // namespace vistrand
