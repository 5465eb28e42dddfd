#pragma once

#include <QJsonObject>
#include <QString>

namespace vistrand {

// The "hosts:" line of `vistrand status`, from the document's "hosts" object.
QString StatusHostsLine(const QJsonObject& hosts);

}  // namespace vistrand
