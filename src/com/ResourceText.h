#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vistrand {

// A host resource text: GetResourceString(id) when text is empty, otherwise
// GRS(id, text, further texts). Empty when the host's product object is not set.
QString GRS2(std::int32_t id, const QString& text = {}, const QStringList& furtherTexts = {});

}  // namespace vistrand
