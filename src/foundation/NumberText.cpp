#include "foundation/NumberText.h"

#include <QRegularExpression>
#include <cmath>

#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

double RoundedValue(const QString& text, double low, double high) {
  const auto value = NumericValue(text);
  if (!value) Raise(QStringLiteral("Type mismatch: \"") + text + u'"');
  const double rounded = std::nearbyint(*value);  // the default rounding mode rounds halves to even
  if (rounded < low || rounded > high) Raise(QStringLiteral("Overflow"));
  return rounded;
}

}  // namespace

std::optional<double> NumericValue(const QString& text) {
  static const QRegularExpression numeric(
      QStringLiteral(R"(^[ \t]*[+-]?[ \t]*(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?[ \t]*$)"));
  if (!numeric.match(text).hasMatch()) return std::nullopt;
  QString compact = text;
  compact.remove(u' ').remove(u'\t');
  bool ok = false;
  const double value = compact.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::int16_t ToInteger16(const QString& text) {
  return static_cast<std::int16_t>(RoundedValue(text, -32768.0, 32767.0));
}

std::int32_t ToInteger32(const QString& text) {
  return static_cast<std::int32_t>(RoundedValue(text, -2147483648.0, 2147483647.0));
}

}  // namespace vistrand
