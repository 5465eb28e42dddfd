#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// pad put in front of text (length - length of text) times; a text already
// that long comes back unchanged.
QString PadLeading(const QString& text, std::int16_t length, const QString& pad);

}  // namespace vistrand
