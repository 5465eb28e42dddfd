/*
 * Gives typed access to the fields of one record and counts the fields each record of a raw
 * message carries. The conversions go through Bytes, so its range check covers them too.
 */
#include "server/CommandRecord.h"

#include "foundation/FailureTrap.h"
#include "foundation/NumberText.h"

namespace vistrand {

QByteArrayView CommandRecord::Bytes(int k) const {
  if (k < 0 || k >= TableColumns())
    Raise(QStringLiteral("Subscript out of range: field ") + QString::number(k) + QStringLiteral(" of ") +
          QString::number(TableColumns()));
  return row_[static_cast<std::size_t>(k)];
}

QString CommandRecord::Field(int k) const { return QString::fromLatin1(Bytes(k)); }

// Plain digits (nearly every code and index) are read from the bytes; any other text as the
// platform's conversion reads it.
std::int16_t CommandRecord::Int16(int k) const {
  // A larger value such as 40000 is left to ToInteger16, so the narrowing cast never wraps.
  if (const auto digits = PlainDigitsValue(Bytes(k)); digits && *digits <= 32767)
    return static_cast<std::int16_t>(*digits);
  return ToInteger16(Field(k));
}

std::int32_t CommandRecord::Int32(int k) const {
  if (const auto digits = PlainDigitsValue(Bytes(k))) return *digits;
  return ToInteger32(Field(k));
}

// The separator count is the highest 0-based index: with brackets and commas, "[a,b,c][d]" gives 2
// and 0. An empty record also gives 0, and an unclosed one ends the scan.
std::vector<int> RecordHighestFields(const QByteArray& message, char start, char end, char separator) {
  std::vector<int> highest;
  qsizetype from = 0;
  while (true) {
    const qsizetype open = message.indexOf(start, from);
    if (open < 0) break;
    const qsizetype close = message.indexOf(end, open + 1);
    if (close < 0) break;
    int separators = 0;
    for (qsizetype i = open + 1; i < close; ++i) separators += message[i] == separator ? 1 : 0;
    highest.push_back(separators);
    from = close + 1;
  }
  return highest;
}

}  // namespace vistrand
