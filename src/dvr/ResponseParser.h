#pragma once

#include <QString>
#include <cstdint>

#include "dvr/ResponseElements.h"

namespace vistrand {

// Splits a DVR text, a flat run of "<NAME>value</NAME>" elements with no root
// and no escaping, into its elements (the DVR element reader, taking any
// name, on the text without its surrounding blanks). A text that is not such
// a run (a stray character between elements, a closing name that differs
// from the opening one, a value holding "<", an unterminated element) is refused.
class ResponseParser {
 public:
  // True when sResult holds a parse of text; iParseOption is taken as given
  // (always 1) and left as it is.
  bool ParseResponse(const QString& text, ResponseElements& sResult, std::int16_t& iParseOption);
  // The same for a text whose elements the DVR link has read already: they are
  // the parse (every plain name the link takes, this parser takes alike, and
  // such a text has no surrounding blanks). Without them the text is read here.
  bool ParseResponse(const QString& text, DvrElements read, ResponseElements& sResult,
                     std::int16_t& iParseOption);
};

}  // namespace vistrand
