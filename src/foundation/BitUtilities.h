#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// Binary digits of n, most significant first; a negative n gives zeros.
QString ToBinary(std::int32_t n);
// Sum of 2^(i-1) over the positions, from the right, that hold "1".
std::int32_t ToLong(const QString& binary);
// AND of the two numbers' binary digit strings; a negative argument contributes no bits.
std::int32_t BitWiseAnd(std::int32_t a, std::int32_t b);
// 2^n as a 32-bit number; 0 (and a logged failure) when it does not fit.
std::int32_t SetBit(std::int16_t n);

}  // namespace vistrand
