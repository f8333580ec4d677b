// The integer extended arithmetic against the x87 80-bit format of the hardware, which rounds the
// same way (64-bit significand, to nearest, ties to even), on many random operands. Runs on
// x86-64 only; elsewhere the tests are skipped.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "runtime/extended.h"
#include "runtime/numbers.h"
#include "runtime/powers_of_ten_table.h"
#include "support/fake_platform.h"
#include "unit/run_time_error.h"

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
#define DRILLPAD_HAVE_X87 1
#else
#define DRILLPAD_HAVE_X87 0
#endif

namespace drillpad::runtime {
namespace {

#if DRILLPAD_HAVE_X87

constexpr int ROUNDS = 200000;
constexpr std::uint64_t TOP = 1ULL << 63U;

long double to_hardware(const Extended& x) {
  const long double magnitude = std::ldexp(static_cast<long double>(x.significand), x.exponent);
  return x.negative ? -magnitude : magnitude;
}

Extended from_hardware(long double v) {
  Extended x;
  x.negative = std::signbit(v);
  if (v == 0.0L) {
    return x;
  }
  int e = 0;
  const long double m = std::frexp(std::fabs(v), &e);  // [1/2, 1)
  x.significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
  x.exponent = e - 64;
  return x;
}

std::string show(const Extended& x) {
  char text[64];
  std::snprintf(text, sizeof text, "%c%016llxp%d", x.negative ? '-' : '+',
                static_cast<unsigned long long>(x.significand), x.exponent);
  return text;
}

::testing::AssertionResult same(const Extended& actual, const Extended& expected) {
  if (actual.negative == expected.negative && actual.significand == expected.significand &&
      (actual.exponent == expected.exponent || actual.is_zero())) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << show(actual) << ", the hardware gives " << show(expected);
}

// Random operands that reach the rounding edges: full random significands, significands with
// long runs of zeros or ones at the end or after the leading one (ties, near-ties, and ties that
// only a sticky bit breaks), and neighbouring exponents.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  Extended next(int lowest_exponent, int highest_exponent) {
    std::uint64_t significand = random_();
    switch (random_() % 5) {
      case 0:
        significand &= ~0ULL << (random_() % 64);  // trailing zeros
        break;
      case 1:
        significand |= ~(~0ULL << (random_() % 64));  // trailing ones
        break;
      case 2:
        significand &= ~0ULL >> (random_() % 64);  // the leading one, zeros, then a few bits
        break;
      default:
        break;
    }
    const auto span = static_cast<std::uint64_t>(highest_exponent - lowest_exponent + 1);
    const auto exponent =
        static_cast<std::int32_t>(lowest_exponent + static_cast<int>(random_() % span));
    return Extended::from_parts((random_() & 1U) != 0, significand | TOP, exponent);
  }

  Extended near(const Extended& x) {
    const int distance = static_cast<int>(random_() % 141) - 70;
    Extended y = next(x.exponent + distance, x.exponent + distance);
    if (random_() % 4 == 0) {
      y.significand = x.significand ^ (random_() % 4);  // almost cancels, or exactly
    }
    return y;
  }

  std::uint64_t raw() { return random_(); }

 private:
  std::mt19937_64 random_;
};

TEST(ExtendedHardware, ProductsAndSumsMatchThe80BitFormat) {
  Operands operands(20260314);
  for (int i = 0; i < ROUNDS; ++i) {
    const Extended a = operands.next(-2000, 2000);
    const Extended b = i % 2 == 0 ? operands.next(-2000, 2000) : operands.near(a);
    ASSERT_TRUE(same(a * b, from_hardware(to_hardware(a) * to_hardware(b))))
        << show(a) << " * " << show(b);
    ASSERT_TRUE(same(a + b, from_hardware(to_hardware(a) + to_hardware(b))))
        << show(a) << " + " << show(b);
    const auto order = a <=> b;
    const auto hardware_order = to_hardware(a) <=> to_hardware(b);
    ASSERT_TRUE(order == hardware_order) << show(a) << " <=> " << show(b);
  }
}

TEST(ExtendedHardware, RoundingToDoubleAndSingleMatchesTheHardware) {
  Operands operands(42);
  for (int i = 0; i < ROUNDS; ++i) {
    const Extended x = operands.next(-1150, 980);  // the subnormals and the overflow included
    bool overflowed = false;
    const double d = to_double(x, overflowed);
    const auto hardware_double = static_cast<double>(to_hardware(x));
    ASSERT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(hardware_double))
        << show(x);
    ASSERT_EQ(overflowed, std::isinf(hardware_double)) << show(x);

    const Extended y = operands.next(-220, 70);
    const float f = to_single(y, overflowed);
    const auto hardware_single = static_cast<float>(to_hardware(y));
    ASSERT_EQ(std::bit_cast<std::uint32_t>(f), std::bit_cast<std::uint32_t>(hardware_single))
        << show(y);
    ASSERT_EQ(overflowed, std::isinf(hardware_single)) << show(y);
  }
}

TEST(ExtendedHardware, FloorAndRoundingToIntegersMatchTheHardware) {
  testing::FakePlatform fake;
  Operands operands(7);
  for (int i = 0; i < ROUNDS; ++i) {
    const Extended x = operands.next(-70, 10);
    ASSERT_TRUE(same(floor_to_integral(x), from_hardware(std::floor(to_hardware(x))))) << show(x);
    const Extended y = operands.next(-80, -34);  // below 2^30 in magnitude
    ASSERT_EQ(round_to_int32(y), static_cast<std::int32_t>(std::nearbyint(to_hardware(y))))
        << show(y);
  }
}

// The decimal conversion as the hardware does it: M exact, each table power loaded into the
// 80-bit format, each product rounded by the hardware, then one store to double.
TEST(ExtendedHardware, DecimalConversionMatchesTheHardwareProducts) {
  Operands operands(1981);
  for (int i = 0; i < ROUNDS / 10; ++i) {
    const std::uint64_t m = 100000000000000000ULL + operands.raw() % 900000000000000000ULL;
    const int k = -346 + static_cast<int>(operands.raw() % 661);
    const std::string text = std::to_string(m) + "E" + std::to_string(k);  // 18 digits: k = e

    long double x = static_cast<long double>(m);
    const bool negative = k < 0;
    const int magnitude = negative ? -k : k;
    const int digits[3] = {magnitude % 8, (magnitude / 8) % 8, magnitude / 64};
    for (std::size_t group = 0; group < 3; ++group) {
      if (digits[group] != 0) {
        const std::size_t index = 7 * group + static_cast<std::size_t>(digits[group] - 1);
        const PowerOfTen& p =
            negative ? NEGATIVE_POWERS_OF_TEN[index] : POSITIVE_POWERS_OF_TEN[index];
        x *= std::ldexp(static_cast<long double>(p.significand), p.exponent);
      }
    }
    const auto expected = static_cast<double>(x);
    if (std::isinf(expected)) {
      ASSERT_TRUE(testing::ends_with_error(6, [&] { text_to_number(text); })) << text;
    } else {
      testing::FakePlatform fake;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(text_to_number(text)),
                std::bit_cast<std::uint64_t>(expected))
          << text;
    }
  }
}

#else

TEST(ExtendedHardware, NeedsThe80BitFormatOfX86) {
  GTEST_SKIP() << "no 80-bit long double on this processor";
}

#endif

}  // namespace
}  // namespace drillpad::runtime
