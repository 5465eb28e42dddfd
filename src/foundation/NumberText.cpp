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

}  // namespace

std::optional<double> NumericValue(const QString& text) {
  // Most texts are a few plain digits (a command code, an index): read without the expression.
  if (!text.isEmpty() && text.size() <= 9) {
    qint64 digits = 0;
    bool plain = true;
    for (const QChar c : text) {
      if (c < u'0' || c > u'9') {
        plain = false;
        break;
      }
      digits = digits * 10 + (c.unicode() - u'0');
    }
    if (plain) return double(digits);
  }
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
