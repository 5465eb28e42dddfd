#include "dvr/ResponseParser.h"

#include "dvrprotocol/DvrElementReader.h"

namespace vistrand {

bool ResponseParser::ParseResponse(const QString& text, ResponseElements& sResult,
                                   std::int16_t& /*iParseOption*/) {
  sResult.Clear();
  // A line end left on the text is no element; any name is taken, the dispatcher judges it.
  auto elements = ReadDvrElements(QStringView(text).trimmed(), DvrElementNames::Any);
  if (!elements) return false;
  sResult.Assign(std::move(*elements));
  return true;
}

bool ResponseParser::ParseResponse(const QString& text, DvrElements read, ResponseElements& sResult,
                                   std::int16_t& iParseOption) {
  if (read.isEmpty()) return ParseResponse(text, sResult, iParseOption);
  sResult.Assign(std::move(read));
  return true;
}

}  // namespace vistrand
