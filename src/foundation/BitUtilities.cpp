#include "foundation/BitUtilities.h"

#include "foundation/FailureTrap.h"

namespace vistrand {

QString ToBinary(std::int32_t n) {
  return Trap(QStringLiteral("modAllConst, ToBinary"), QString(), [&] {
    if (n == 0) return QStringLiteral("0");
    QString digits;
    std::int64_t value = n;
    while (value != 0) {
      const std::int64_t remainder = value % 2;  // takes the sign of value
      digits.prepend(remainder == 1 ? u'1' : u'0');
      value = (value - remainder) / 2;
    }
    return digits;
  });
}

std::int32_t ToLong(const QString& binary) {
  return Trap(QStringLiteral("modAllConst, ToLong"), std::int32_t{0}, [&] {
    std::int64_t sum = 0;
    const qsizetype length = binary.size();
    for (qsizetype i = 0; i < length; ++i) {
      if (binary[length - 1 - i] != u'1') continue;
      if (i >= 31) Raise(QStringLiteral("Overflow"));
      sum += std::int64_t{1} << i;
    }
    return static_cast<std::int32_t>(sum);
  });
}

std::int32_t BitWiseAnd(std::int32_t a, std::int32_t b) {
  return Trap(QStringLiteral("modAllConst, BitWiseAnd"), std::int32_t{0}, [&] {
    QString left = ToBinary(a);
    QString right = ToBinary(b);
    const qsizetype length = std::min(left.size(), right.size());
    left = left.right(length);
    right = right.right(length);
    QString result(length, u'0');
    for (qsizetype i = 0; i < length; ++i)
      if (left[i] == u'1' && right[i] == u'1') result[i] = u'1';
    return ToLong(result);
  });
}

std::int32_t SetBit(std::int16_t n) {
  return Trap(QStringLiteral("modAll, SetBit"), std::int32_t{0}, [&] {
    if (n < 0) return std::int32_t{0};  // a fraction of one, rounded to a whole number
    if (n >= 31) Raise(QStringLiteral("Overflow"));
    return static_cast<std::int32_t>(std::int32_t{1} << n);
  });
}

}  // namespace vistrand
