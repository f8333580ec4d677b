// The powers of ten that scale a decimal number: 19 positive and 19 negative ones.
//
// Entry i of each table is the extended value (64-bit significand, normalised) nearest to
// 10^(±POWER_OF_TEN_EXPONENTS[i]), ties to even. The exponents are 1 to 7, 8 to 56 in steps of 8
// and 64 to 320 in steps of 64, so that any |k| up to 7 + 56 + 320 = 383 is the sum of at most one
// entry of each group: the octal digits of |k| pick them.
//
// The tables are computed while compiling, from exact integer arithmetic, rather than typed in:
//   10^n  = 5^n × 2^n: the leading 64 bits of 5^n, rounded on the bits below them;
//   10^-n = 2^-n / 5^n: 66 bits of the quotient 2^(L + 65) / 5^n (L the bit length of 5^n, so
//           the quotient lies in (2^65, 2^66)), rounded on its last two bits and the remainder.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace drillpad::runtime {

struct PowerOfTen {
  std::uint64_t significand = 0;  // bit 63 set
  std::int32_t exponent = 0;      // the value is significand × 2^exponent
};

inline constexpr std::size_t POWER_OF_TEN_COUNT = 19;

inline constexpr std::array<int, POWER_OF_TEN_COUNT> POWER_OF_TEN_EXPONENTS = {
    1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32, 40, 48, 56, 64, 128, 192, 256, 320};

namespace power_table_detail {

// Just enough of an unsigned big integer for the tables: 32-bit limbs, least significant first.
// 5^320 < 2^744 and the division's remainder stays below 2 × 5^320, so 24 limbs hold everything.
struct BigUnsigned {
  static constexpr std::size_t LIMBS = 24;
  std::array<std::uint32_t, LIMBS> limbs{};

  static constexpr BigUnsigned power_of_five(int n) {
    BigUnsigned x;
    x.limbs[0] = 1;
    for (int i = 0; i < n; ++i) {
      std::uint64_t carry = 0;
      for (std::uint32_t& limb : x.limbs) {
        const std::uint64_t product = std::uint64_t{limb} * 5U + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32U;
      }
    }
    return x;
  }

  static constexpr BigUnsigned power_of_two(int n) {
    BigUnsigned x;
    x.limbs[static_cast<std::size_t>(n / 32)] = std::uint32_t{1} << static_cast<unsigned>(n % 32);
    return x;
  }

  constexpr int bit_length() const {
    for (std::size_t i = LIMBS; i-- > 0;) {
      if (limbs[i] != 0) {
        int width = 0;
        for (std::uint32_t v = limbs[i]; v != 0; v >>= 1U) {
          ++width;
        }
        return static_cast<int>(i) * 32 + width;
      }
    }
    return 0;
  }

  constexpr bool bit(int i) const {
    return ((limbs[static_cast<std::size_t>(i / 32)] >> static_cast<unsigned>(i % 32)) & 1U) != 0;
  }

  constexpr bool any_bit_below(int i) const {
    for (int j = 0; j < i; ++j) {
      if (bit(j)) {
        return true;
      }
    }
    return false;
  }

  constexpr void double_in_place() {
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint32_t next = limb >> 31U;
      limb = (limb << 1U) | carry;
      carry = next;
    }
  }

  constexpr bool at_least(const BigUnsigned& other) const {
    for (std::size_t i = LIMBS; i-- > 0;) {
      if (limbs[i] != other.limbs[i]) {
        return limbs[i] > other.limbs[i];
      }
    }
    return true;
  }

  constexpr void subtract(const BigUnsigned& other) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < LIMBS; ++i) {
      const std::uint64_t difference = std::uint64_t{limbs[i]} - other.limbs[i] - borrow;
      limbs[i] = static_cast<std::uint32_t>(difference);
      borrow = (difference >> 63U) & 1U;
    }
  }

  constexpr bool is_zero() const {
    return std::all_of(limbs.begin(), limbs.end(), [](std::uint32_t limb) { return limb == 0; });
  }
};

// A 64-bit candidate and whether to round it up; rounding up 2^64 - 1 moves to the next binade.
constexpr PowerOfTen rounded(std::uint64_t kept, bool round_up, int exponent) {
  if (round_up) {
    if (kept == ~std::uint64_t{0}) {
      return {std::uint64_t{1} << 63U, exponent + 1};
    }
    ++kept;
  }
  return {kept, exponent};
}

constexpr PowerOfTen nearest_power_of_ten(int n) {
  const BigUnsigned five = BigUnsigned::power_of_five(n);
  const int length = five.bit_length();
  if (length <= 64) {
    std::uint64_t exact = 0;
    for (int i = length; i-- > 0;) {
      exact = (exact << 1U) | (five.bit(i) ? 1U : 0U);
    }
    const int shift = 64 - length;
    return {exact << static_cast<unsigned>(shift), n - shift};
  }
  const int dropped = length - 64;
  std::uint64_t kept = 0;
  for (int i = length; i-- > dropped;) {
    kept = (kept << 1U) | (five.bit(i) ? 1U : 0U);
  }
  const bool half = five.bit(dropped - 1);
  const bool above_half = five.any_bit_below(dropped - 1);
  const bool round_up = half && (above_half || (kept & 1U) != 0);
  return rounded(kept, round_up, n + dropped);
}

constexpr PowerOfTen nearest_reciprocal_power_of_ten(int n) {
  const BigUnsigned divisor = BigUnsigned::power_of_five(n);
  const int length = divisor.bit_length();
  // 2^(length - 1) < 5^n < 2^length, so the long division of 2^(length - 1 + 66) starts with a
  // remainder of 2^(length - 1) and yields exactly 66 quotient bits.
  BigUnsigned remainder = BigUnsigned::power_of_two(length - 1);
  std::uint64_t quotient_high = 0;  // all but the last two quotient bits
  unsigned last_two = 0;
  for (int i = 0; i < 66; ++i) {
    remainder.double_in_place();
    const bool one = remainder.at_least(divisor);
    if (one) {
      remainder.subtract(divisor);
    }
    if (i < 64) {
      quotient_high = (quotient_high << 1U) | (one ? 1U : 0U);
    } else {
      last_two = (last_two << 1U) | (one ? 1U : 0U);
    }
  }
  const bool sticky = !remainder.is_zero();
  const bool round_up = last_two > 2 || (last_two == 2 && (sticky || (quotient_high & 1U) != 0));
  // quotient × 2^-(length - 1 + 66) × 2^-n, with two quotient bits dropped.
  return rounded(quotient_high, round_up, 2 - (length - 1 + 66) - n);
}

constexpr std::array<PowerOfTen, POWER_OF_TEN_COUNT> make_table(bool reciprocal) {
  std::array<PowerOfTen, POWER_OF_TEN_COUNT> table{};
  for (std::size_t i = 0; i < POWER_OF_TEN_COUNT; ++i) {
    const int n = POWER_OF_TEN_EXPONENTS[i];
    table[i] = reciprocal ? nearest_reciprocal_power_of_ten(n) : nearest_power_of_ten(n);
  }
  return table;
}

}  // namespace power_table_detail

inline constexpr std::array<PowerOfTen, POWER_OF_TEN_COUNT> POSITIVE_POWERS_OF_TEN =
    power_table_detail::make_table(false);
inline constexpr std::array<PowerOfTen, POWER_OF_TEN_COUNT> NEGATIVE_POWERS_OF_TEN =
    power_table_detail::make_table(true);

// Spot checks of the generator; the unit tests check every entry against exact arithmetic.
static_assert(POSITIVE_POWERS_OF_TEN[0].significand == 0xA000000000000000U &&
              POSITIVE_POWERS_OF_TEN[0].exponent == -60);  // 10 = 10 × 2^60 × 2^-60
static_assert(NEGATIVE_POWERS_OF_TEN[0].significand == 0xCCCCCCCCCCCCCCCDU &&
              NEGATIVE_POWERS_OF_TEN[0].exponent == -67);  // 0.1 = 0.CCC...h, rounded up

}  // namespace drillpad::runtime
