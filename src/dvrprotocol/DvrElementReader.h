#pragma once

#include <QStringView>
#include <optional>

#include "dvrprotocol/DvrElement.h"

namespace vistrand {

// Which element names a reader takes. The control and the simulator speak
// only names of letters, digits and underscores; the display window's
// response parser takes any name that holds no "<" and does not begin with
// "/", the empty name included, and leaves judging it to the dispatcher.
enum class DvrElementNames { Plain, Any };

// Reads a flat run of elements with nothing between them and nothing escaped;
// a value holds no "<" and the closing name repeats the opening one exactly.
// nullopt when the text is anything else (an empty text included).
std::optional<DvrElements> ReadDvrElements(QStringView text, DvrElementNames names = DvrElementNames::Plain);

}  // namespace vistrand
