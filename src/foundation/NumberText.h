#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace vistrand {

// A numeric text: a decimal number, possibly signed, with a fraction or with
// surrounding blanks. nullopt when the text is not numeric.
std::optional<double> NumericValue(const QString& text);
inline bool IsNumeric(const QString& text) { return NumericValue(text).has_value(); }

// The value of a text of one to nine ASCII digits and nothing else (a command
// code, an index: most numbers a workstation sends), read without the general
// rule; nullopt for any other text.
std::optional<std::int32_t> PlainDigitsValue(QStringView text);
std::optional<std::int32_t> PlainDigitsValue(QByteArrayView text);

// A numeric text converted like the platform's integer conversions: fractions
// rounded to the nearest integer, halves to even. Raises a Failure ("Type
// mismatch" when not numeric, "Overflow" beyond the range).
std::int16_t ToInteger16(const QString& text);
std::int32_t ToInteger32(const QString& text);

}  // namespace vistrand
