#include "foundation/NumberText.h"

#include <QRegularExpression>
#include <cmath>

#include "foundation/ControlCharacters.h"
#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

double RoundedValue(const QString& text, double low, double high) {
  const auto value = NumericValue(text);
  if (!value) Raise(QStringLiteral("Type mismatch: \"") + ShortSample(text) + u'"');
  const double rounded = std::nearbyint(*value);  // the default rounding mode rounds halves to even
  if (!(rounded >= low && rounded <= high)) Raise(QStringLiteral("Overflow"));
  return rounded;
}

constexpr std::uint32_t CodeOf(char c) { return static_cast<unsigned char>(c); }
constexpr std::uint32_t CodeOf(QChar c) { return c.unicode(); }

template <typename Text>
std::optional<std::int32_t> PlainDigits(const Text& text) {
  if (text.isEmpty() || text.size() > 9) return std::nullopt;
  std::int32_t value = 0;
  for (const auto c : text) {
    const std::uint32_t code = CodeOf(c);
    if (code < u'0' || code > u'9') return std::nullopt;
    value = value * 10 + static_cast<std::int32_t>(code - u'0');
  }
  return value;
}

}  // namespace

std::optional<std::int32_t> PlainDigitsValue(QStringView text) { return PlainDigits(text); }

std::optional<std::int32_t> PlainDigitsValue(QByteArrayView text) { return PlainDigits(text); }

std::optional<double> NumericValue(const QString& text) {
  if (const auto digits = PlainDigitsValue(QStringView(text))) return double(*digits);
  // ASCII digits only: the platform's test knows no other digits. Possessive
  // runs keep a long line from backtracking.
  static const QRegularExpression numeric(QStringLiteral(
      R"(^[ \t]*+([+-]?+)[ \t]*+([0-9]++(?:\.[0-9]*+)?+|\.[0-9]++)([eE][+-]?+[0-9]++)?+[ \t]*+$)"));
  const QRegularExpressionMatch match = numeric.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QString compact = match.captured(1) + match.captured(2) + match.captured(3);
  // Past the range of a double the text is still a number (its conversion then
  // overflows); a tiny exponent gives zero.
  return compact.toDouble();
}

std::int16_t ToInteger16(const QString& text) {
  return static_cast<std::int16_t>(RoundedValue(text, -32768.0, 32767.0));
}

std::int32_t ToInteger32(const QString& text) {
  return static_cast<std::int32_t>(RoundedValue(text, -2147483648.0, 2147483647.0));
}

}  // namespace vistrand
