#include "runtime/extended.h"

#include <bit>
#include <compare>
#include <cstdint>

namespace drillpad::runtime {
namespace {

__extension__ using Uint128 = unsigned __int128;

constexpr int bit_width_128(Uint128 value) {
  const auto high = static_cast<std::uint64_t>(value >> 64U);
  if (high != 0) {
    return 128 - std::countl_zero(high);
  }
  return 64 - std::countl_zero(static_cast<std::uint64_t>(value));
}

// value / 2^shift rounded to the nearest integer, ties to even. Any shift >= 0.
constexpr Uint128 shift_right_rounded(Uint128 value, std::int64_t shift) {
  if (shift <= 0) {
    return value;
  }
  if (shift > 128) {
    return 0;  // value < 2^128 <= 2^(shift - 1): below one half
  }
  if (shift == 128) {
    return value > (Uint128{1} << 127U) ? 1 : 0;  // exactly one half goes to the even 0
  }
  const auto s = static_cast<unsigned>(shift);
  const Uint128 kept = value >> s;
  const Uint128 rest = value & ((Uint128{1} << s) - 1);
  const Uint128 half = Uint128{1} << (s - 1);
  if (rest > half || (rest == half && (kept & 1U) != 0)) {
    return kept + 1;
  }
  return kept;
}

Extended signed_zero(bool negative) {
  Extended zero;
  zero.negative = negative;
  return zero;
}

// (-1)^negative × magnitude × 2^exponent rounded to 64 significant bits.
Extended round_to_extended(bool negative, Uint128 magnitude, std::int64_t exponent) {
  if (magnitude == 0) {
    return signed_zero(negative);
  }
  Extended x;
  x.negative = negative;
  const int width = bit_width_128(magnitude);
  if (width > 64) {
    const int shift = width - 64;
    Uint128 rounded = shift_right_rounded(magnitude, shift);
    exponent += shift;
    if ((rounded >> 64U) != 0) {
      rounded >>= 1U;  // rounded up to 2^64: the bit shifted out is 0
      ++exponent;
    }
    x.significand = static_cast<std::uint64_t>(rounded);
  } else {
    const int shift = 64 - width;
    x.significand = static_cast<std::uint64_t>(magnitude) << static_cast<unsigned>(shift);
    exponent -= shift;
  }
  x.exponent = static_cast<std::int32_t>(exponent);
  return x;
}

// The layout of an IEEE 754 binary format, as far as rounding into it needs.
struct BinaryFormat {
  int precision;             // significant bits, the hidden bit included
  std::int64_t lowest_lsb;   // exponent of the least significant bit of the smallest subnormal
  std::uint64_t max_biased;  // biased exponent of the infinities
};

constexpr BinaryFormat DOUBLE_FORMAT{53, -1074, 2047};
constexpr BinaryFormat SINGLE_FORMAT{24, -149, 255};

// The bits of |x| rounded once into `format` (sign bit clear); an infinity when it overflows.
std::uint64_t round_to_format(const Extended& x, const BinaryFormat& format, bool& overflowed) {
  overflowed = false;
  if (x.is_zero()) {
    return 0;
  }
  const auto fraction_bits = static_cast<unsigned>(format.precision - 1);
  const std::int64_t top = std::int64_t{x.exponent} + 63;  // exponent of the leading bit
  std::int64_t lsb = top - (format.precision - 1);
  if (lsb < format.lowest_lsb) {
    lsb = format.lowest_lsb;  // subnormal: fewer significant bits remain
  }
  auto m = static_cast<std::uint64_t>(shift_right_rounded(x.significand, lsb - x.exponent));
  if (m == (std::uint64_t{1} << static_cast<unsigned>(format.precision))) {
    m >>= 1U;  // rounded up into the next binade
    ++lsb;
  }
  if (m == 0) {
    return 0;
  }
  const std::uint64_t hidden = std::uint64_t{1} << fraction_bits;
  if (m < hidden) {
    return m;  // subnormal; lsb is the lowest one
  }
  const auto biased = static_cast<std::uint64_t>(lsb - format.lowest_lsb + 1);
  if (biased >= format.max_biased) {
    overflowed = true;
    return format.max_biased << fraction_bits;
  }
  return (biased << fraction_bits) | (m - hidden);
}

}  // namespace

// Every single is a double, exactly.
Extended::Extended(float value) : Extended(static_cast<double>(value)) {}

Extended::Extended(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t biased = (bits >> 52U) & 0x7FFU;
  const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFU;
  negative = (bits >> 63U) != 0;
  if (biased == 0) {
    *this = from_parts(negative, fraction, -1074);  // zero or subnormal
  } else {
    significand = (fraction | 0x10000000000000U) << 11U;
    exponent = static_cast<std::int32_t>(biased) - 1075 - 11;
  }
}

Extended Extended::from_integer(std::int64_t value) {
  // The magnitude as unsigned, so that INT64_MIN (2^63) needs no negation of a signed value.
  const auto bits = static_cast<std::uint64_t>(value);
  const std::uint64_t magnitude = value < 0 ? ~bits + 1 : bits;
  return from_parts(value < 0, magnitude, 0);
}

Extended Extended::from_parts(bool negative, std::uint64_t magnitude, std::int32_t exponent) {
  return round_to_extended(negative, magnitude, exponent);
}

Extended operator*(const Extended& a, const Extended& b) {
  const bool negative = a.negative != b.negative;
  if (a.is_zero() || b.is_zero()) {
    return signed_zero(negative);
  }
  // Both significands lie in [2^63, 2^64), so the exact product has 127 or 128 bits; the low
  // 63 or 64 of them only decide the rounding.
  const Uint128 product = Uint128{a.significand} * b.significand;
  return round_to_extended(negative, product, std::int64_t{a.exponent} + b.exponent);
}

Extended operator+(const Extended& a, const Extended& b) {
  if (a.is_zero() && b.is_zero()) {
    return signed_zero(a.negative && b.negative);
  }
  if (a.is_zero()) {
    return b;
  }
  if (b.is_zero()) {
    return a;
  }
  // Order by magnitude: with normalised significands a larger exponent is a larger magnitude.
  const bool b_larger =
      b.exponent > a.exponent || (b.exponent == a.exponent && b.significand > a.significand);
  const Extended& big = b_larger ? b : a;
  const Extended& small = b_larger ? a : b;

  // Both significands go 62 bits up in a 128-bit word; the smaller is then aligned. Bits that
  // fall off the end are kept as one sticky bit in bit 0. That is enough for a correct rounding:
  // bits are lost only when the exponents differ by more than 62, and then the exact result is at
  // least 2^124 (in units of bit 0), so every rounding boundary is a multiple of 2^60, while the
  // exact and the computed results lie strictly between the same two even integers around the
  // odd computed one.
  constexpr unsigned GUARD = 62;
  const Uint128 x = Uint128{big.significand} << GUARD;
  Uint128 y = Uint128{small.significand} << GUARD;
  const std::int64_t distance = std::int64_t{big.exponent} - small.exponent;
  if (distance >= 127) {
    y = 1;
  } else if (distance > 0) {
    const auto d = static_cast<unsigned>(distance);
    const bool lost = (y & ((Uint128{1} << d) - 1)) != 0;
    y >>= d;
    if (lost) {
      y |= 1U;
    }
  }
  const std::int64_t exponent = std::int64_t{big.exponent} - GUARD;
  if (big.negative == small.negative) {
    return round_to_extended(big.negative, x + y, exponent);  // below 2^127: no carry out
  }
  const Uint128 difference = x - y;
  if (difference == 0) {
    return signed_zero(false);
  }
  return round_to_extended(big.negative, difference, exponent);
}

Extended operator-(const Extended& a) {
  Extended x = a;
  x.negative = !x.negative;
  return x;
}

std::partial_ordering operator<=>(const Extended& a, const Extended& b) {
  if (a.is_zero() && b.is_zero()) {
    return std::partial_ordering::equivalent;
  }
  if (a.is_zero()) {
    return b.negative ? std::partial_ordering::greater : std::partial_ordering::less;
  }
  if (b.is_zero()) {
    return a.negative ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  if (a.negative != b.negative) {
    return a.negative ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  std::strong_ordering magnitude = a.exponent <=> b.exponent;
  if (std::is_eq(magnitude)) {
    magnitude = a.significand <=> b.significand;
  }
  if (a.negative) {
    magnitude = std::is_lt(magnitude)   ? std::strong_ordering::greater
                : std::is_gt(magnitude) ? std::strong_ordering::less
                                        : std::strong_ordering::equal;
  }
  return magnitude;
}

bool operator==(const Extended& a, const Extended& b) {
  return std::is_eq(a <=> b);
}

double to_double(const Extended& x, bool& overflowed) {
  const std::uint64_t magnitude = round_to_format(x, DOUBLE_FORMAT, overflowed);
  return std::bit_cast<double>(magnitude | (x.negative ? std::uint64_t{1} << 63U : 0));
}

float to_single(const Extended& x, bool& overflowed) {
  const auto magnitude = static_cast<std::uint32_t>(round_to_format(x, SINGLE_FORMAT, overflowed));
  return std::bit_cast<float>(magnitude | (x.negative ? std::uint32_t{1} << 31U : 0U));
}

}  // namespace drillpad::runtime
