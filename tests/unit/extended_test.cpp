#include "runtime/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/numbers.h"
#include "runtime/powers_of_ten_table.h"
#include "support/fake_platform.h"

namespace drillpad::runtime {
namespace {

Extended parts(bool negative, std::uint64_t magnitude, std::int32_t exponent) {
  return Extended::from_parts(negative, magnitude, exponent);
}

::testing::AssertionResult same(const Extended& actual, const Extended& expected) {
  if (actual.negative == expected.negative && actual.exponent == expected.exponent &&
      actual.significand == expected.significand) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << (actual.negative ? "-" : "+") << std::hex << actual.significand << std::dec << "p"
         << actual.exponent << ", expected " << (expected.negative ? "-" : "+") << std::hex
         << expected.significand << std::dec << "p" << expected.exponent;
}

constexpr std::uint64_t TOP = 1ULL << 63U;

TEST(Extended, WideningsAreExactAndNormalised) {
  EXPECT_TRUE(same(Extended(1.0), parts(false, TOP, -63)));
  EXPECT_TRUE(same(Extended(-0.1F), parts(true, 0xCCCCCDULL << 40U, -67)));
  EXPECT_TRUE(same(Extended(0x0.0000000000001p-1022), parts(false, TOP, -1074 - 63)));
  EXPECT_TRUE(same(Extended(0x1p-149F), parts(false, TOP, -149 - 63)));
  EXPECT_TRUE(same(Extended(DBL_MAX), parts(false, 0xFFFFFFFFFFFFF800ULL, 1024 - 64)));
  EXPECT_TRUE(same(Extended::from_integer(INT64_MIN), parts(true, TOP, 0)));
  EXPECT_TRUE(same(Extended::from_integer(-3), parts(true, 3ULL << 62U, -62)));
  const Extended negative_zero(-0.0);
  EXPECT_TRUE(negative_zero.is_zero() && negative_zero.negative);
}

// Each row's exact result needs more than 64 bits, or sits on the edge of a rounding.
TEST(Extended, SumsRoundOnceToNearestEven) {
  struct Case {
    Extended a;
    Extended b;
    Extended sum;
  };
  const Extended two_to_64 = parts(false, TOP, 1);
  const Case cases[] = {
      // 2^64 + 1 is a tie between 2^64 and 2^64 + 2: the even 2^64.
      {two_to_64, 1.0, two_to_64},
      // Just above the tie, known only through the sticky bit of the far smaller addend
      // 1 + 2^-63, whose last bit falls off the 128-bit word.
      {two_to_64, parts(false, TOP + 1, -63), parts(false, TOP + 1, 1)},
      // 2^64 - 1/2 is a tie between 2^64 - 1 and 2^64: the even 2^64; a sticky bit below it
      // decides for 2^64 - 1.
      {two_to_64, -0.5, two_to_64},
      {two_to_64, parts(true, TOP + 1, -64), parts(false, ~0ULL, 0)},
      // Cancellation is exact.
      {parts(false, ~0ULL, 0), parts(true, ~0ULL - 1, 0), 1.0},
      {1.0, -(1.0 - 0x1p-53), 0x1p-53},
      // A far smaller addend leaves the larger one as it is, in both directions.
      {parts(false, TOP + 1, 0), 0x1p-1000, parts(false, TOP + 1, 0)},
      {parts(false, TOP + 1, 0), -0x1p-1000, parts(false, TOP + 1, 0)},
      // Subtracting the far smaller addend from a power of two crosses the binade.
      {two_to_64, -0x1p-1000, two_to_64},
      // 2^63 - 3/8: nearer to 2^63 - 1/2 than to 2^63.
      {parts(false, TOP, 0), parts(true, 3, -3), parts(false, ~0ULL, -1)},
      // 2^63 - 3/4: a tie between 2^63 - 1 and 2^63 - 1/2, to the even 2^63 - 1.
      {parts(false, TOP, 0), parts(true, 3, -2), parts(false, ~0ULL - 1, -1)},
      // Signs.
      {-2.0, 0.5, -1.5},
      {0.5, -2.0, -1.5},
      {-2.0, -0.5, -2.5},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same(c.a + c.b, c.sum));
    EXPECT_TRUE(same(c.b + c.a, c.sum));
  }
}

TEST(Extended, ZeroSumsHaveTheSignOfRoundToNearest) {
  EXPECT_FALSE((Extended(1.5) + Extended(-1.5)).negative);
  EXPECT_FALSE((Extended(0.0) + Extended(-0.0)).negative);
  EXPECT_TRUE((Extended(-0.0) + Extended(-0.0)).negative);
  EXPECT_TRUE(same(Extended(-0.0) + Extended(3.0), Extended(3.0)));
}

TEST(Extended, ProductsRoundOnceToNearestEven) {
  struct Case {
    Extended a;
    Extended b;
    Extended product;
  };
  const Case cases[] = {
      {3.0, -0.5, -1.5},
      // (2^64 - 1)^2 = 2^128 - 2^65 + 1: rounds to 2^128 - 2^65, i.e. (2^64 - 2) × 2^64.
      {parts(false, ~0ULL, 0), parts(false, ~0ULL, 0), parts(false, ~0ULL - 1, 64)},
      // (2^63 + 1)^2 = 2^126 + 2^64 + 1: above the tie at 2^126 + 2^62 + ... rounds up to
      // (2^63 + 2) × 2^63.
      {parts(false, TOP + 1, 0), parts(false, TOP + 1, 0), parts(false, TOP + 2, 63)},
      // (2^63 + 1) × 2^63 × 3 = 3 × 2^126 + 3 × 2^63: exactly halfway, to the even neighbour.
      {parts(false, TOP + 1, 0), parts(false, 3, 63), parts(false, (3ULL << 62U) + 2, 64)},
      {parts(false, TOP + 3, 0), parts(false, 3, 63), parts(false, (3ULL << 62U) + 4, 64)},
      {-0.0, 5.0, -0.0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same(c.a * c.b, c.product));
  }
  EXPECT_TRUE((Extended(-0.0) * Extended(5.0)).negative);
}

TEST(Extended, ConvertsToDoubleAndSingleWithOneRounding) {
  struct Case {
    Extended x;
    double value;
    bool overflow;
  };
  const Case cases[] = {
      // 2^53 + 1 and 2^53 + 3: ties, to even.
      {parts(false, (1ULL << 53U) + 1, 0), 0x1p+53, false},
      {parts(false, (1ULL << 53U) + 3, 0), 0x1.0000000000002p+53, false},
      // Rounding up into the next binade.
      {parts(false, ~0ULL, 0), 0x1p+64, false},
      // Subnormals: 2^-1075 is a tie with zero; three quarters of 2^-1074 rounds up.
      {parts(false, 1, -1075), 0.0, false},
      {parts(false, 3, -1076), 0x0.0000000000001p-1022, false},
      {parts(false, 3, -1075), 0x0.0000000000002p-1022, false},
      {parts(true, 1, -1200), -0.0, false},
      {parts(false, (1ULL << 52U) - 1, -1074), 0x0.fffffffffffffp-1022, false},
      // The largest subnormal plus a half ulp: up to the smallest normal.
      {parts(false, (1ULL << 53U) - 1, -1075), 0x1p-1022, false},
      // The overflow bound 2^1024 - 2^970, and the value one 64-bit ulp below it.
      {parts(false, (1ULL << 54U) - 1, 970), INFINITY, true},
      {parts(true, (1ULL << 54U) - 1, 970), -INFINITY, true},
      {parts(false, ((1ULL << 54U) - 1) << 10U, 960) + parts(true, 1, 960), DBL_MAX, false},
      {parts(false, 1, 1024), INFINITY, true},
  };
  for (const Case& c : cases) {
    bool overflowed = !c.overflow;
    const double d = to_double(c.x, overflowed);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(c.value)) << c.value;
    EXPECT_EQ(overflowed, c.overflow) << c.value;
  }
  bool overflowed = false;
  // The single bound is 2^128 - 2^103.
  EXPECT_EQ(to_single(parts(false, (1ULL << 25U) - 1, 103), overflowed), INFINITY);
  EXPECT_TRUE(overflowed);
  EXPECT_EQ(
      to_single(parts(false, ((1ULL << 25U) - 1) << 30U, 73) + parts(true, 1, 73), overflowed),
      FLT_MAX);
  EXPECT_FALSE(overflowed);
  EXPECT_EQ(to_single(parts(false, 3, -151), overflowed), 0x1p-149F);
  EXPECT_EQ(to_single(parts(false, 1, -150), overflowed), 0.0F);
}

// --- The powers of ten, checked against exact integer arithmetic -------------------------------

// Unsigned big integers, 32-bit limbs, least significant first; only what the checks need.
class Big {
 public:
  explicit Big(std::uint64_t value) {
    limbs_ = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32U)};
    trim();
  }
  static Big power_of_ten(int n) {
    Big x(1);
    for (int i = 0; i < n; ++i) {
      x.multiply(10);
    }
    return x;
  }
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32U;
    }
    if (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
  }
  void add_one() {
    for (std::uint32_t& limb : limbs_) {
      if (++limb != 0) {
        return;
      }
    }
    limbs_.push_back(1);
  }
  Big times(const Big& other) const {
    std::vector<std::uint32_t> result(limbs_.size() + other.limbs_.size(), 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
        const std::uint64_t t = std::uint64_t{limbs_[i]} * other.limbs_[j] + result[i + j] + carry;
        result[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32U;
      }
      result[i + other.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    Big x(0);
    x.limbs_ = result;
    x.trim();
    return x;
  }
  Big shifted_left(int bits) const {
    Big x(0);
    x.limbs_.assign(static_cast<std::size_t>(bits / 32), 0);
    const auto s = static_cast<unsigned>(bits % 32);
    std::uint32_t carry = 0;
    for (const std::uint32_t limb : limbs_) {
      x.limbs_.push_back((limb << s) | carry);
      carry = s == 0 ? 0 : limb >> (32U - s);
    }
    x.limbs_.push_back(carry);
    x.trim();
    return x;
  }
  friend bool operator<(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) {
      return a.limbs_.size() < b.limbs_.size();
    }
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) {
        return a.limbs_[i] < b.limbs_[i];
      }
    }
    return false;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }
  std::vector<std::uint32_t> limbs_;
};

// 2s - 1 or 2s + 1: the odd multiples of half a unit in the last place around s.
Big odd_neighbour(std::uint64_t s, bool above) {
  Big x = Big(above ? s : s - 1).shifted_left(1);
  x.add_one();
  return x;
}

// Each entry s × 2^e is the nearest 64-bit value to its power, with no tie, exactly when the
// power lies strictly between (2s - 1) × 2^(e-1) and (2s + 1) × 2^(e-1). Both sides are scaled
// by a power of two (and for 10^-n by 10^n) so that every quantity is an integer. The bound
// below holds for a significand above 2^63; at 2^63 the neighbour below is only half an ulp away,
// so such an entry is rejected outright (no power of ten has one).
TEST(PowersOfTen, EveryEntryIsTheNearestExtendedValue) {
  for (std::size_t i = 0; i < POWER_OF_TEN_COUNT; ++i) {
    const int n = POWER_OF_TEN_EXPONENTS[i];
    const Big ten = Big::power_of_ten(n);

    const PowerOfTen& p = POSITIVE_POWERS_OF_TEN[i];
    EXPECT_GT(p.significand, TOP) << "10^" << n;
    const int half_ulp = p.exponent - 1;
    const Big scale = Big(1).shifted_left(half_ulp > 0 ? half_ulp : 0);
    const Big v = ten.shifted_left(half_ulp < 0 ? -half_ulp : 0);
    EXPECT_TRUE(odd_neighbour(p.significand, false).times(scale) < v &&
                v < odd_neighbour(p.significand, true).times(scale))
        << "10^" << n;

    const PowerOfTen& r = NEGATIVE_POWERS_OF_TEN[i];
    EXPECT_GT(r.significand, TOP) << "10^-" << n;
    ASSERT_LT(r.exponent, 0);
    const Big one = Big(1).shifted_left(1 - r.exponent);  // 2^(1-e): 10^-n scaled as above
    EXPECT_TRUE(odd_neighbour(r.significand, false).times(ten) < one &&
                one < odd_neighbour(r.significand, true).times(ten))
        << "10^-" << n;
  }
}

}  // namespace
}  // namespace drillpad::runtime
