#include "runtime/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/extended.h"
#include "support/fake_platform.h"
#include "unit/run_time_error.h"

namespace drillpad::runtime {
namespace {

using testing::ends_with_error;
using testing::FakePlatform;

std::uint64_t bits_of(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

struct Conversion {
  std::string text;
  double value;  // compared as a bit pattern
};

// Expected values where the algorithm's result is not the correctly rounded one were derived with
// exact rational arithmetic: M and each table power rounded to 64 bits, each product rounded to
// 64 bits, then one rounding to double.
TEST(TextToNumber, GivesTheExactDoubleOfEachText) {
  const Conversion cases[] = {
      // What typed arguments give.
      {"3", 3.0},
      {"3  ", 3.0},
      {"\t2", 2.0},
      {"3X", 3.0},
      {"", 0.0},
      {"FIVE", 0.0},
      {"4.6", 0x1.2666666666666p+2},
      {"1 2", 12.0},
      {"- 3", -3.0},
      {"3,5", 3.0},
      {"-1", -1.0},
      {"+5", 5.0},
      {".5E1", 5.0},
      {"2D0", 2.0},
      {"1E", 1.0},
      {"1E+", 1.0},
      {"3%", 3.0},
      {"3#", 3.0},
      {"1.5!", 1.5},
      // Lower case counts as capitals; the conversion does not rely on argument_text for it.
      {"2.5e1", 25.0},
      {"&hff", 255.0},
      // Blanks, tabs, line feeds and carriage returns inside a decimal number.
      {"1 E 2", 100.0},
      {"1\r2", 12.0},
      {"\r5", 5.0},
      {"\n 7", 7.0},
      {" - 1 . 5 e - 1 ", -0.15},
      // Where the number ends.
      {"3.5.2", 3.5},
      {"1E5E3", 1e5},
      {"5.", 5.0},
      {".5", 0.5},
      {"5.25", 5.25},
      {"0.05", 0x1.999999999999ap-5},
      {std::string("12\0"
                   "3",
                   4),
       12.0},
      // No nonzero digit: +0 whatever the sign and the exponent.
      {"-0", 0.0},
      {"0E999", 0.0},
      {".", 0.0},
      {"+", 0.0},
      {"-.000E-5", 0.0},
      {"E5", 0.0},
      // 18 significant digits; later ones count as zeros, without rounding.
      {"12345678901234567890", 0x1.56a95319d63e1p+63},
      {"123456789012345678E-5", 0x1.1f71fb04cb74fp+40},
      // 2^53 + 1 is a tie between two doubles and goes to the even 2^53: with 18 digits, and
      // with a 19th digit that is ignored (the correctly rounded value would be 2^53 + 2).
      {"9007199254740993.00", 0x1p+53},
      {"9007199254740993.001", 0x1p+53},
      {"9007199254740993.01", 0x1.0000000000001p+53},
      // A tie made by the 64-bit products: 83 × 10^25 becomes 830000000000000000 × 10^1 × 10^8,
      // whose rounded 64-bit product lies exactly halfway between two doubles and goes to the even
      // one above (the exact value rounds to ...353). The same the other way round below.
      {"8.3E26", 0x1.5747ab143e354p+89},
      {"8.6891962E-12", 0x1.31b952503eaa4p-37},
      // k = e + digits before the point - leading zeros - 18, formed exactly.
      {"0.00000000000000000001E328", 0x1.1ccf385ebc8a0p+1023},
      {"1000000000000000000000E287", 0x1.1ccf385ebc8a0p+1023},
      {"1E308", 0x1.1ccf385ebc8a0p+1023},
      // The overflow bound 2^1024 - 2^970 (about 1.797693134862315807e308), from below.
      {"1.79769313486231580E308", DBL_MAX},
      {"1.7976931348623158079E308", DBL_MAX},  // the digits beyond 18 would pass the bound
      {"-1.79769313486231580E308", -DBL_MAX},
      // The normal range's end and the subnormals, without an error.
      {"2.2250738585072014E-308", 0x1p-1022},
      {"2.2250738585072011E-308", 0x0.fffffffffffffp-1022},
      {"4.9406564584124654E-324", 0x0.0000000000001p-1022},
      {"-4.9406564584124654E-324", -0x0.0000000000001p-1022},
      {"1E-323", 0x0.0000000000002p-1022},
      // Half the smallest subnormal is 2.4703282292062327208...e-324: above it, the smallest
      // subnormal; below it, zero.
      {"2.47032822920623273E-324", 0x0.0000000000001p-1022},
      {"2.47032822920623272E-324", 0.0},
      // k below -346 is -346, a value that rounds to zero; exponents beyond 32,767 count as 32,767.
      {"1E-329", 0.0},
      {"1E-400", 0.0},
      {"1E-99999", 0.0},
      {"1E-99999999999999999999", 0.0},
      {"9.99999999999999999E-347", 0.0},
      // Radix forms.
      {"&H3", 3.0},
      {"&O17", 15.0},
      {"&17", 15.0},
      {"&O19", 17.0},  // "8" and "9" are digits in both radixes
      {"&HFFFF", -1.0},
      {"&H-1", -1.0},
      {"&HFFFF&", 65535.0},
      {"&H8000", -32768.0},
      {"&H10000", 65536.0},
      {"&HFFFFFFFF", -1.0},
      {"&H-FFFF", -65535.0},
      {"&H7FFFFFFF&", 2147483647.0},
      {"&H-80000000&", -2147483648.0},
      {"&H-8000%", -32768.0},
      {"&HFFFF%", -1.0},
      {"&H3 %", 3.0},  // in a radix form only the very next byte is a suffix
      {"&H 5", 0.0},   // nothing is skipped inside a radix number
      {"& H5", 0.0},   // "& " is octal with no digit
      {"&H", 0.0},
      {"&O", 0.0},
      {"&H-", 0.0},
      {"&H100000001", 0.0},  // digits beyond 32 bits: 0, never the wrapped 1
      {"  &H10", 16.0},
      // Accepted suffixes.
      {"32767%", 32767.0},
      {"-32768%", -32768.0},
      {"00000000000032767%", 32767.0},
      {"2147483647&", 2147483647.0},
      {"-2147483648&", -2147483648.0},
      {"0%", 0.0},
      {"-0&", 0.0},
      {"3 %", 3.0},  // in a decimal number blanks before the suffix are skipped
      {"3 \r\n%", 3.0},
  };
  for (const Conversion& c : cases) {
    FakePlatform fake;
    EXPECT_EQ(bits_of(text_to_number(c.text)), bits_of(c.value))
        << "text \"" << c.text << "\" gives " << text_to_number(c.text) << ", expected " << c.value;
  }
}

TEST(TextToNumber, ReadsANumberFromAtMost255Bytes) {
  FakePlatform fake;
  // The 256th byte of the number is not read: here the digit after 254 blanks.
  EXPECT_EQ(text_to_number("1" + std::string(253, ' ') + "2"), 12.0);
  EXPECT_EQ(text_to_number("1" + std::string(254, ' ') + "2"), 1.0);
  EXPECT_EQ(text_to_number("1" + std::string(300, '0')), 1e254);
  // Leading blanks do not count; a radix number counts from after its prefix.
  EXPECT_EQ(text_to_number(std::string(300, ' ') + "5"), 5.0);
  EXPECT_EQ(text_to_number("&H" + std::string(254, '0') + "1"), 1.0);
  EXPECT_EQ(text_to_number("&H" + std::string(255, '0') + "1"), 0.0);
  // A suffix beyond the 255 bytes is not seen.
  EXPECT_EQ(text_to_number("1.5" + std::string(252, ' ') + "%"), 1.5);
  EXPECT_TRUE(ends_with_error(13, [] { text_to_number("1.5" + std::string(251, ' ') + "%"); }));
}

TEST(TextToNumber, EndsTheProgramForASuffixThatDoesNotFitThenForOverflow) {
  struct Case {
    const char* text;
    std::uint16_t error;
  };
  for (const Case c : {
           Case{"3.5%", 13},
           Case{"%", 13},
           Case{"-%", 13},
           Case{"3.0&", 13},
           Case{"1E2%", 13},
           Case{"1E%", 13},
           Case{"32768%", 13},
           Case{"-32769%", 13},
           Case{"2147483648&", 13},
           Case{"-2147483649&", 13},
           Case{"12345678901%", 13},
           Case{"&H10000%", 13},
           Case{"&HFFFFFFFF%", 13},
           Case{"&HFFFFFFFF&", 13},
           Case{"&H-80000001&", 13},
           Case{"&H-8001%", 13},
           Case{"&H%", 13},
           Case{"&%", 13},
           Case{"&&", 13},
           Case{"&H100000000&", 13},
           // The suffix is examined before the overflow.
           Case{"1E999%", 13},
           Case{"1E999&", 13},
           Case{"1E999", 6},
           Case{"1E999!", 6},
           Case{"-1E999", 6},
           Case{"1E315", 6},
           Case{"1E99999", 6},
           Case{"1E99999999999999999999", 6},
           // The overflow bound from above.
           Case{"1.79769313486231581E308", 6},
           Case{"-1.79769313486231581E308", 6},
       }) {
    EXPECT_TRUE(ends_with_error(c.error, [&] { text_to_number(c.text); })) << c.text;
  }
}

Extended parts(bool negative, std::uint64_t magnitude, std::int32_t exponent) {
  return Extended::from_parts(negative, magnitude, exponent);
}

TEST(FloorToIntegral, RoundsTowardMinusInfinityExactly) {
  struct Case {
    Extended x;
    Extended floor;
  };
  const Case cases[] = {
      {12.999, 12.0},
      {1.0, 1.0},
      {-0.5, -1.0},
      {0.5, 0.0},
      {-1.0, -1.0},
      {-1.5, -2.0},
      {0x1.8p-70, 0.0},
      {-0x1.8p-70, -1.0},
      {0x1.fffffffffffffp+51, 0x1.ffffffffffffep+51},
      // 2^63 - 1/2 and its negative: the last bits of a 64-bit significand.
      {parts(false, (1ULL << 63U) - 1, 0) + Extended(0.5), parts(false, (1ULL << 63U) - 1, 0)},
      {parts(true, ~0ULL, -1), parts(true, 1ULL << 63U, 0)},
      {0x1p+70, 0x1p+70},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(floor_to_integral(c.x) == c.floor)
        << c.x.significand << " * 2^" << c.x.exponent << (c.x.negative ? " (negative)" : "");
  }
  const Extended negative_zero = floor_to_integral(-0.0);
  EXPECT_TRUE(negative_zero.is_zero() && negative_zero.negative);
}

TEST(FloorToIntegral, TwelveTimesTheLargestDrawBelowOnePlusOneIsTwelve) {
  const float below_one = 0x1.fffffep-1F;
  const Extended drawn = Extended(below_one) * Extended(12.0F) + Extended(1.0F);
  EXPECT_TRUE(floor_to_integral(drawn) == Extended(12.0));
}

TEST(RoundToInt16, RoundsToNearestEvenAndRejectsWhatDoesNotFit) {
  struct Case {
    double x;
    std::int16_t rounded;
  };
  for (const Case c : {Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{4.5, 4}, Case{4.6, 5},
                       Case{-2.5, -2}, Case{-0.5, 0}, Case{0.5, 0}, Case{0.50000001, 1},
                       Case{32767.49, 32767}, Case{-32768.5, -32768}, Case{60.0, 60}}) {
    FakePlatform fake;
    EXPECT_EQ(round_to_int16(c.x), c.rounded) << c.x;
  }
  for (const double x : {32767.5, -32768.51, 1e10, -1e300, 0x1p+64}) {
    EXPECT_TRUE(ends_with_error(6, [x] { round_to_int16(x); })) << x;
  }
}

TEST(RoundToInt32, RoundsToNearestEvenAndRejectsWhatDoesNotFit) {
  struct Case {
    double x;
    std::int32_t rounded;
  };
  for (const Case c : {Case{2147483647.49, 2147483647}, Case{-2147483648.5, INT32_MIN},
                       Case{2.5, 2}, Case{-3.5, -4}, Case{1e-300, 0}}) {
    FakePlatform fake;
    EXPECT_EQ(round_to_int32(c.x), c.rounded) << c.x;
  }
  for (const double x : {2147483647.5, -2147483649.0, 0x1p+63, 1e300}) {
    EXPECT_TRUE(ends_with_error(6, [x] { round_to_int32(x); })) << x;
  }
}

TEST(RoundToSingle, RoundsOnceAndFailsWhenTooLargeForASingle) {
  struct Case {
    double x;
    float single;
  };
  for (const Case c : {
           Case{0x1.ffffffaa19c47p-1, 1.0F},  // 0.99999999
           Case{0x1.4000006b5fca7p+2, 5.0F},  // 5.0000001
           Case{1.0 + 0x1p-24, 1.0F},         // a tie goes to the even neighbour
           Case{1.0 + 0x3p-24, 1.0F + 0x1p-22F},
           Case{0x1.fffffefffffffp+127, FLT_MAX},  // just below the single overflow bound
           Case{-0x1.fffffefffffffp+127, -FLT_MAX},
           Case{1e-45, 0x1p-149F},
           Case{0x1p-150, 0.0F},  // half the smallest subnormal single: the even zero
           Case{0x1.0000000000001p-150, 0x1p-149F},
           Case{1e-310, 0.0F},
       }) {
    FakePlatform fake;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(round_to_single(c.x)),
              std::bit_cast<std::uint32_t>(c.single))
        << c.x;
  }
  FakePlatform fake;
  EXPECT_TRUE(std::signbit(round_to_single(-1e-310)));
  for (const double x : {1e39, -1e39, 0x1.ffffffp+127, DBL_MAX}) {
    EXPECT_TRUE(ends_with_error(6, [x] { round_to_single(x); })) << x;
  }
}

TEST(CompareNumbers, ComparesExactValuesAcrossFormats) {
  struct Case {
    Extended x;
    Extended y;
    Comparison order;
  };
  const Case cases[] = {
      {0.1F, 0.1, Comparison::greater},  // the single 0.1 is 0.100000001490116...
      {0.5F, 0.5, Comparison::equal},
      {0.0, -0.0, Comparison::equal},
      {-1.0, 1.0, Comparison::less},
      {-2.0, -1.0, Comparison::less},
      {-1.0, -2.0, Comparison::greater},
      {0.0, -0x1p-1074, Comparison::greater},
      {0x1p-1074, 0.0, Comparison::greater},
      {4.5F, parts(false, (9ULL << 60U) + 1, -61), Comparison::less},  // a bit beyond a double
      {parts(true, 3, 0), parts(true, 3, 0), Comparison::equal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_numbers(c.x, c.y), c.order);
  }
}

TEST(Int32Remainder, TakesTheDividendsSignAndHandlesTheExtremes) {
  struct Case {
    std::int32_t dividend;
    std::int32_t divisor;
    std::int32_t remainder;
  };
  for (const Case c :
       {Case{7, 3, 1}, Case{-7, 3, -1}, Case{7, -3, 1}, Case{-7, -3, -1}, Case{60, 3, 0},
        Case{INT32_MIN, 3, -2}, Case{INT32_MIN, -1, 0}, Case{INT32_MIN, INT32_MIN, 0},
        Case{INT32_MAX, INT32_MIN, INT32_MAX}, Case{INT32_MIN, INT32_MAX, -1}, Case{0, -5, 0}}) {
    EXPECT_EQ(int32_remainder(c.dividend, c.divisor), c.remainder)
        << c.dividend << " rem " << c.divisor;
  }
  for (std::int32_t n = 1; n <= 60; ++n) {
    EXPECT_EQ(int32_remainder(n, 3) == 0, n % 3 == 0) << n;
  }
  EXPECT_TRUE(ends_with_error(11, [] { int32_remainder(5, 0); }));
}

TEST(CompareInt32, IsSigned) {
  EXPECT_EQ(compare_int32(INT32_MIN, INT32_MAX), Comparison::less);
  EXPECT_EQ(compare_int32(-1, 0), Comparison::less);
  EXPECT_EQ(compare_int32(0, -1), Comparison::greater);
  EXPECT_EQ(compare_int32(42, 42), Comparison::equal);
}

}  // namespace
}  // namespace drillpad::runtime
