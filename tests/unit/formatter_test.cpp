#include "runtime/formatter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "drill/layout.h"
#include "runtime/messages.h"
#include "runtime/numbers.h"
#include "runtime/output.h"
#include "runtime/printer.h"
#include "runtime/startup.h"
#include "runtime/text.h"
#include "support/fake_platform.h"

namespace drillpad::runtime {
namespace {

using drill::ANSWER_TEMPLATE;
using drill::WORKSHEET_TEMPLATE;
using testing::FakePlatform;

using Item = std::variant<float, std::string_view>;

constexpr std::uint16_t NO_ERROR = 0;
constexpr float INF = std::numeric_limits<float>::infinity();

void put_items(const std::vector<Item>& items) {
  UsingFormatter& formatter = using_formatter();
  for (const Item& item : items) {
    if (const float* number = std::get_if<float>(&item)) {
      formatter.put_number(*number);
    } else {
      formatter.put_text(std::get<std::string_view>(item));
    }
  }
}

struct Printed {
  std::string bytes;
  std::uint16_t error;
  std::string report;
};

// One printer statement: select_printer, begin_line, the items, end_line; then the program ends.
Printed print_statement(std::string_view format_template, const std::vector<Item>& items) {
  FakePlatform fake;
  const int status = FakePlatform::exit_status_of([&] {
    select_printer();
    using_formatter().begin_line(format_template);
    put_items(items);
    using_formatter().end_line();
    end_program();
  });
  const std::uint16_t error = error_code();
  EXPECT_EQ(status, error == NO_ERROR ? 0 : 1);
  return {fake.printed, error, fake.standard_output};
}

struct StatementCase {
  const char* name;
  std::string_view format_template;
  std::vector<Item> items;
  std::string_view bytes;  // exactly what the printer receives
  std::uint16_t error;
};

const std::vector<StatementCase>& statement_cases() {
  static const std::vector<StatementCase> cases = {
      // The two cell templates.
      {"fills from the right",
       WORKSHEET_TEMPLATE,
       {7.0F, "+", 5.0F},
       "  7 +  5 = _______        ",
       NO_ERROR},
      {"full fields",
       WORKSHEET_TEMPLATE,
       {144.0F, "/", 12.0F},
       "144 / 12 = _______        ",
       NO_ERROR},
      {"answer",
       ANSWER_TEMPLATE,
       {12.0F, "*", 12.0F, 144.0F},
       " 12 * 12 = 144            ",
       NO_ERROR},
      {"zero answer",
       ANSWER_TEMPLATE,
       {5.0F, "-", 5.0F, 0.0F},
       "  5 -  5 =   0            ",
       NO_ERROR},
      {"empty text is a space",
       WORKSHEET_TEMPLATE,
       {7.0F, "", 5.0F},
       "  7    5 = _______        ",
       NO_ERROR},
      {"first character of a text",
       WORKSHEET_TEMPLATE,
       {7.0F, "plus", 5.0F},
       "  7 p  5 = _______        ",
       NO_ERROR},
      {"fourth item starts a new pass",
       WORKSHEET_TEMPLATE,
       {7.0F, "+", 5.0F, 9.0F},
       "  7 +  5 = _______          9 ",
       NO_ERROR},
      {"fewer items stop at the field",
       ANSWER_TEMPLATE,
       {7.0F, "+", 5.0F},
       "  7 +  5 = ",
       NO_ERROR},
      {"no items write nothing", WORKSHEET_TEMPLATE, {}, "", NO_ERROR},
      // Type mismatches: the literal text in front of the field, nothing of the item.
      {"text first", WORKSHEET_TEMPLATE, {"+"}, "", ERROR_TYPE_MISMATCH},
      {"number second", WORKSHEET_TEMPLATE, {7.0F, 7.0F}, "  7 ", ERROR_TYPE_MISMATCH},
      {"text in a later pass", "<#>", {1.0F, "x"}, "<1><", ERROR_TYPE_MISMATCH},
      // Templates without a usable field.
      {"no field", "abc", {1.0F}, "abc", ERROR_ILLEGAL_FUNCTION_CALL},
      {"empty template", "", {1.0F}, "", ERROR_ILLEGAL_FUNCTION_CALL},
      {"only escaped directives", "_#_!", {1.0F}, "#!", ERROR_ILLEGAL_FUNCTION_CALL},
      {"field of width 25",
       "ab#########################",
       {1.0F},
       "ab",
       ERROR_ILLEGAL_FUNCTION_CALL},
      {"field of width 24",
       "########################",
       {1.0F},
       "                       1",
       NO_ERROR},
      {"too wide a field in a later pass",
       "# ##########################",
       {1.0F},
       "1 ",
       ERROR_ILLEGAL_FUNCTION_CALL},
      // Escapes and literal text.
      {"trailing underscore", "x ##_", {5.0F}, "x  5_", NO_ERROR},
      {"escapes", "_#_!__ #", {3.0F}, "#!_ 3", NO_ERROR},
      {"template reused with its literal text", "<#>", {1.0F, 2.0F}, "<1><2>", NO_ERROR},
      {"escape behind a run", "#_.#", {1.0F, 2.0F}, "1.2", NO_ERROR},
      {"lone specials are literal", "x-y $* ^^^^ #", {5.0F}, "x-y $* ^^^^ 5", NO_ERROR},
      {"plus and point apart from a field", "a+b=## . + ", {5.0F}, "a+b= 5 . + ", NO_ERROR},
      {"escaped plus in front of a field", "_+##", {5.0F}, "+ 5", NO_ERROR},
      {"escaped minus behind a field", "##_-", {5.0F}, " 5-", NO_ERROR},
      // Directives this formatter does not offer: error 5 where the scan reaches them.
      {"ampersand", "a&", {1.0F}, "a", ERROR_ILLEGAL_FUNCTION_CALL},
      {"backslash", "x\\  \\", {"ab"}, "x", ERROR_ILLEGAL_FUNCTION_CALL},
      {"dollars", "$$##", {1.0F}, "", ERROR_ILLEGAL_FUNCTION_CALL},
      {"asterisks", "q**#", {1.0F}, "q", ERROR_ILLEGAL_FUNCTION_CALL},
      {"leading point", "ab.##", {1.0F}, "ab", ERROR_ILLEGAL_FUNCTION_CALL},
      {"leading plus", "c+##", {1.0F}, "c", ERROR_ILLEGAL_FUNCTION_CALL},
      {"plus in front of a point field", "+.#", {1.0F}, "", ERROR_ILLEGAL_FUNCTION_CALL},
      {"decimal point", "##.##", {1.0F}, "", ERROR_ILLEGAL_FUNCTION_CALL},
      {"comma", "z#,###", {1.0F}, "z", ERROR_ILLEGAL_FUNCTION_CALL},
      {"trailing plus", "##+", {1.0F}, "", ERROR_ILLEGAL_FUNCTION_CALL},
      {"trailing minus", "##-", {1.0F}, "", ERROR_ILLEGAL_FUNCTION_CALL},
      {"exponent carets", "##^^^^", {1.0F}, "", ERROR_ILLEGAL_FUNCTION_CALL},
      {"reached behind an item", "## &", {5.0F}, " 5 ", ERROR_ILLEGAL_FUNCTION_CALL},
      // A value that is not finite: refused like a mismatch, after the text in front.
      {"infinity", "a ##", {INF}, "a ", ERROR_OVERFLOW},
      {"not a number", "##", {std::numeric_limits<float>::quiet_NaN()}, "", ERROR_OVERFLOW},
  };
  return cases;
}

TEST(UsingFormatter, WritesExactlyTheseBytesAndStopsWithTheseErrors) {
  for (const StatementCase& c : statement_cases()) {
    SCOPED_TRACE(c.name);
    const Printed printed = print_statement(c.format_template, c.items);
    EXPECT_EQ(printed.bytes, c.bytes);
    EXPECT_EQ(printed.error, c.error);
    if (c.error != NO_ERROR) {
      EXPECT_TRUE(printed.report.starts_with("\r\n" + std::string(runtime_error_message(c.error))))
          << printed.report;
    }
  }
}

TEST(UsingFormatter, RoundsInTheFieldAsItsFieldTextSays) {
  struct Case {
    std::string_view format_template;
    float value;
    std::string_view bytes;
  };
  for (const Case c :
       {Case{"###", 2.5F, "  3"}, Case{"###", 0.5F, "  1"}, Case{"###", 0.4F, "  0"},
        Case{"###", -2.5F, " -3"}, Case{"###", -0.4F, " -0"}, Case{"##", 99.5F, "%100"},
        Case{"###", -12.0F, "-12"}, Case{"###", -123.0F, "%-123"}, Case{"###", 1234.0F, "%1234"},
        Case{"###", 1234567.0F, "%1234567"}, Case{"###", 12345678.0F, "% 12E+06"},
        Case{"###", -12345678.0F, "%-12E+06"}, Case{"##", 1234567.0F, "% 1E+06"}}) {
    EXPECT_EQ(print_statement(c.format_template, {c.value}).bytes, c.bytes) << c.value;
  }
}

TEST(UsingFormatter, ThreeCellsAndALineEndMakeOnePrintedLineOf78) {
  FakePlatform fake;
  const int status = FakePlatform::exit_status_of([] {
    for (const float left : {1.0F, 11.0F, 10.0F}) {
      drill::print_worksheet_cell({left, "-", 1.0F});
    }
    select_printer();
    write_line("");
    end_program();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fake.printed,
            "  1 -  1 = _______         11 -  1 = _______         10 -  1 = _______        \r\n");
}

TEST(UsingFormatter, WritesOnTheConsoleWhenThePrinterIsNotSelected) {
  FakePlatform fake;
  const int status = FakePlatform::exit_status_of([] {
    using_formatter().begin_line(ANSWER_TEMPLATE);
    put_items({3.0F, "+", 4.0F, 7.0F});
    using_formatter().end_line();
    end_program();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fake.standard_output, "  3 +  4 =   7            ");
  EXPECT_EQ(fake.printer_opens, 0);
}

TEST(UsingFormatter, EndLineEndsThePrinterStatement) {
  FakePlatform fake;
  const int status = FakePlatform::exit_status_of([] {
    select_printer();
    using_formatter().begin_line(WORKSHEET_TEMPLATE);
    put_items({7.0F});
    using_formatter().end_line();
    write_line("next");
    end_program();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fake.printed, "  7 ");
  EXPECT_EQ(fake.standard_output, "next\r\n");
}

TEST(UsingFormatter, BeginLineResetsAStatementLeftBeforeItsLastField) {
  FakePlatform fake;
  const int status = FakePlatform::exit_status_of([] {
    select_printer();
    using_formatter().begin_line(WORKSHEET_TEMPLATE);
    put_items({7.0F});  // leaves the text field pending
    using_formatter().end_line();
    select_printer();
    using_formatter().begin_line("[#]");
    put_items({1.0F});
    using_formatter().end_line();
    end_program();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fake.printed, "  7 [1]");
}

TEST(UsingFormatter, AnItemWithoutABeginLineIsAnEmptyTemplate) {
  FakePlatform fake;
  const int status = FakePlatform::exit_status_of([] { using_formatter().put_number(1.0F); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(error_code(), ERROR_ILLEGAL_FUNCTION_CALL);
}

TEST(UsingFormatter, HandsOverEachCharacterAsItIsProduced) {
  // The printer fails at the second byte, inside the first field: its first digit is out.
  FakePlatform fake;
  fake.fail_at_byte = 1;
  const int status = FakePlatform::exit_status_of([] {
    select_printer();
    using_formatter().begin_line(WORKSHEET_TEMPLATE);
    put_items({144.0F, "+", 1.0F});
    using_formatter().end_line();
    end_program();
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fake.printed, "1");
  EXPECT_EQ(error_code(), ERROR_DEVICE_IO);
}

// ---------------------------------------------------------------------------------------------
// Digits computed independently of the formatter: the exact value by __int128 arithmetic (the
// integer part by division, the fraction by long division of the remainder), then rounded half up
// to 16 significant digits by hand. Covers singles m × 2^e with e from -120 to 104.

__extension__ typedef unsigned __int128 u128;  // a GCC and clang extension

std::string to_decimal(u128 value) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return text;
}

struct Exact {
  std::string integer;   // no leading zeros; "0" below 1
  std::string fraction;  // every digit of the fraction; finite since the value is dyadic
};

Exact exact_value(float value) {
  int e = 0;
  const float significand = std::frexp(std::fabs(value), &e);  // value = significand × 2^e
  const auto m = static_cast<std::uint32_t>(std::ldexp(significand, 24));
  e -= 24;  // value = m × 2^e, m < 2^24
  if (e >= 0) {
    return {to_decimal(static_cast<u128>(m) << e), ""};
  }
  const int k = -e;
  EXPECT_LE(k, 120) << "outside the range of this helper";
  const u128 mask = (static_cast<u128>(1) << k) - 1;
  Exact exact{to_decimal(static_cast<u128>(m) >> k), ""};
  for (u128 r = m & mask; r != 0; r &= mask) {
    r *= 10;
    exact.fraction.push_back(static_cast<char>('0' + static_cast<int>(r >> k)));
  }
  return exact;
}

DecimalDigits expected_digits(float value) {
  DecimalDigits d;
  if (value == 0.0F) {
    return d;
  }
  d.negative = std::signbit(value);
  const Exact exact = exact_value(value);
  std::string all = exact.integer == "0" ? exact.fraction : exact.integer + exact.fraction;
  int point = exact.integer == "0" ? 0 : static_cast<int>(exact.integer.size());
  const std::size_t first = all.find_first_not_of('0');
  point -= static_cast<int>(first);
  all.erase(0, first);
  if (all.size() > 16) {
    const bool up = all[16] >= '5';
    all.resize(16);
    if (up) {
      int i = 15;
      while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') {
        all[static_cast<std::size_t>(i)] = '0';
        --i;
      }
      if (i < 0) {
        all = "1";
        ++point;
      } else {
        ++all[static_cast<std::size_t>(i)];
      }
    }
  }
  all.erase(all.find_last_not_of('0') + 1);
  d.digits = all;
  d.point = point;
  return d;
}

// The whole number the 16-digit decimal stands for, as a digit string.
std::string expected_whole(float value) {
  const DecimalDigits d = expected_digits(value);
  return d.digits + std::string(static_cast<std::size_t>(d.point) - d.digits.size(), '0');
}

void expect_digits(float value, const DecimalDigits& expected) {
  const DecimalDigits got = decimal_digits(value);
  EXPECT_EQ(got.negative, expected.negative) << value;
  EXPECT_EQ(got.digits, expected.digits) << value;
  EXPECT_EQ(got.point, expected.point) << value;
}

TEST(DecimalDigits, AgreesWithTheExactValueRoundedHalfUpOnRandomSingles) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::uint32_t> bits;
  int compared = 0;
  while (compared < 20000) {
    const auto value = std::bit_cast<float>(bits(random));
    int e = 0;
    std::frexp(value, &e);
    if (!std::isfinite(value) || e - 24 < -120) {
      continue;
    }
    expect_digits(value, expected_digits(value));
    ++compared;
  }
}

TEST(DecimalDigits, RoundsAnExactFiveInThe17thDigitUp) {
  // m / 2^16 with m odd has 16 fraction digits ending in 5; with one digit in front of the point
  // the 5 is the 17th digit, and nothing follows it: a tie. Half up, not to even: with an even
  // 16th digit the two rules part.
  struct Case {
    float value;
    const char* digits;
    int point;
  };
  for (const Case c : {Case{1.0F + 0x1p-16F, "1000015258789063", 1},   // 1.0000152587890625
                       Case{10.0F + 0x1p-15F, "1000003051757813", 2},  // 10.000030517578125
                       // -1.0000762939453125
                       Case{-(1.0F + 0x5p-16F), "1000076293945313", 1}}) {
    expect_digits(c.value, expected_digits(c.value));
    EXPECT_EQ(decimal_digits(c.value).digits, c.digits);
    EXPECT_EQ(decimal_digits(c.value).point, c.point);
    // The C library rounds the same exact tie to even, one unit lower in the last place.
    char even[32];
    std::snprintf(even, sizeof even, "%.15e", static_cast<double>(std::fabs(c.value)));
    EXPECT_NE(std::string(even).substr(0, 1) + std::string(even).substr(2, 15), c.digits);
  }
}

TEST(DecimalDigits, HandlesZeroTheExtremesAndCarries) {
  expect_digits(0.0F, {false, "0", 1});
  expect_digits(-0.0F, {false, "0", 1});
  // 2^-149 = 1.40129846432481707...e-45: the 17th digit is 0.
  expect_digits(std::numeric_limits<float>::denorm_min(), {false, "1401298464324817", -44});
  // The largest single, 340282346638528859811704183484516925440: 17th digit 5, so up.
  expect_digits(std::numeric_limits<float>::max(), expected_digits(3.4028235e38F));
  expect_digits(std::numeric_limits<float>::max(), {false, "3402823466385289", 39});
  expect_digits(-std::numeric_limits<float>::max(), {true, "3402823466385289", 39});
  expect_digits(0.1F, {false, "1000000014901161", 0});  // 0.100000001490116119384765625
  expect_digits(1e-3F, expected_digits(1e-3F));
  expect_digits(8388607.5F, {false, "83886075", 7});
}

TEST(DecimalDigits, RefusesAValueThatIsNotFinite) {
  for (const float value : {INF, -INF, std::numeric_limits<float>::quiet_NaN()}) {
    FakePlatform fake;
    EXPECT_EQ(FakePlatform::exit_status_of([value] { decimal_digits(value); }), 1);
    EXPECT_EQ(error_code(), ERROR_OVERFLOW);
  }
}

// ---------------------------------------------------------------------------------------------
// Field texts.

TEST(NumericFieldText, RoundsHalvesAwayFromZeroAndKeepsTheSignOfANegativeZero) {
  struct Case {
    float value;
    int width;
    const char* text;
  };
  for (const Case c : {
           Case{1.5F, 3, "  2"},  // ties go away from zero, not to even
           Case{2.5F, 3, "  3"},
           Case{-1.5F, 3, " -2"},
           Case{0.5F, 1, "1"},
           Case{0.49999997F, 3, "  0"},  // 0.4999999701976776 on 16 digits
           Case{-0.49999997F, 3, " -0"},
           Case{-0.5F, 3, " -1"},
           Case{-1e-30F, 3, " -0"},
           Case{-0.04F, 2, "-0"},
           Case{-0.4F, 1, "-"},    // the sign fills the field alone
           Case{-0.0F, 3, "  0"},  // zero of either sign is not negative
           Case{0.0F, 1, "0"},
           Case{8388607.5F, 7, "8388608"},
           Case{-8388607.5F, 8, "-8388608"},
           Case{999.5F, 3, "%1000"},
           Case{-99.5F, 3, "%-100"},
       }) {
    EXPECT_EQ(numeric_field_text(c.value, c.width), c.text) << c.value << " in " << c.width;
  }
}

TEST(NumericFieldText, ShowsWholeNumbersBeyondSixteenDigitsAsTheirRounded16Digits) {
  // Whole singles of 17 to 24 digits: the 24-wide field shows the 16-digit decimal with zeros
  // behind it, never the exact digits (2^60 = 1152921504606846976 shows 1152921504606847000).
  EXPECT_EQ(numeric_field_text(0x1p60F, 24), "     1152921504606847000");
  EXPECT_EQ(numeric_field_text(-0x1p60F, 24), "    -1152921504606847000");
  int compared = 0;
  for (int e = 30; e <= 57; ++e) {
    for (const std::uint32_t m : {0x800000U, 0x9E3779U, 0xABCDEFU, 0xFFFFFFU}) {
      const float value = std::ldexp(static_cast<float>(m), e);
      const std::string whole = expected_whole(value);
      if (whole.size() < 17) {
        continue;
      }
      if (whole.size() <= 24) {
        EXPECT_EQ(numeric_field_text(value, 24), std::string(24 - whole.size(), ' ') + whole);
        ++compared;
      }
      if (whole.size() <= 23) {
        EXPECT_EQ(numeric_field_text(-value, 24),
                  std::string(23 - whole.size(), ' ') + "-" + whole);
      } else {
        EXPECT_EQ(numeric_field_text(-value, 24), "%-" + whole);
      }
    }
  }
  EXPECT_GT(compared, 20);
}

TEST(NumericFieldText, RoundsTheExponentialFormFromThe16DigitDecimal) {
  struct Case {
    float value;
    int width;
    const char* text;
  };
  for (const Case c : {
           // 3787381326449999872: 16 digits give 3787381326450000, whose 12th digit 5 rounds the
           // eleven shown up; the exact value would round down to 37873813264.
           Case{std::ldexp(13778413.0F, 38), 12, "% 37873813265E+08"},
           // 4783033910499999744000 -> 4783033910500000 -> ten digits 4783033911.
           Case{std::ldexp(8496375.0F, 49), 11, "% 4783033911E+12"},
           // 2^127 = 170141183460469231731687303715884105728: 23 digits, zeros behind the 16th.
           Case{0x1p127F, 24, "% 17014118346046920000000E+16"},
           Case{-0x1p127F, 24, "%-17014118346046920000000E+16"},
           Case{std::numeric_limits<float>::max(), 2, "% 3E+38"},
           Case{9999999999.0F, 3, "% 10E+09"},  // 10000000000 as a single: 1 carries into 10
           Case{1234567.0F, 2, "% 1E+06"},
           // Width 1 shows one digit: the form of width 2.
           Case{1234567.0F, 1, "% 1E+06"},
           Case{-12345.0F, 1, "%-1E+04"},
           Case{123456.0F, 1, "% 1E+05"},
           // A value with a fraction rounds its digits with the fraction taking part:
           // 1249999.5 shows 12, where its integer 1250000 would show 13.
           Case{-1249999.5F, 3, "%-12E+05"},
           Case{999999.5F, 2, "% 1E+06"},
       }) {
    EXPECT_EQ(numeric_field_text(c.value, c.width), c.text) << c.value << " in " << c.width;
  }
}

TEST(NumericFieldText, UsesEachFormAtItsWidthForEveryWidthTo24) {
  // 2^k has a known digit count; for every width P the values of P, P + 1 to P + 4, and P + 5 or
  // more digits take the right-aligned form, the "%" form and the exponential form.
  for (int width = 1; width <= MAX_NUMERIC_FIELD_WIDTH; ++width) {
    const auto p = static_cast<std::size_t>(width);
    for (int k = 0; k <= 127; ++k) {
      const float value = std::ldexp(1.0F, k);
      const std::string whole = expected_whole(value);
      const std::string text = numeric_field_text(value, width);
      if (whole.size() <= p) {
        EXPECT_EQ(text, std::string(p - whole.size(), ' ') + whole);
      } else if (whole.size() <= p + 4) {
        EXPECT_EQ(text, "%" + whole);
      } else {
        // `shown` leading digits of the 16-digit whole number, rounded half up on the next one;
        // the exponent makes up the rest of its digits.
        const std::size_t shown = width == 1 ? 1 : p - 1;
        std::string digits = whole.substr(0, shown);
        std::size_t exponent = whole.size() - shown;
        if (whole[shown] >= '5') {
          std::size_t i = shown;
          while (i > 0 && digits[i - 1] == '9') {
            digits[--i] = '0';
          }
          if (i == 0) {
            digits = "1" + digits.substr(0, shown - 1);
            ++exponent;
          } else {
            ++digits[i - 1];
          }
        }
        const std::string e2 = {static_cast<char>('0' + exponent / 10),
                                static_cast<char>('0' + exponent % 10)};
        EXPECT_EQ(text, "% " + digits + "E+" + e2) << "2^" << k << " in " << width;
      }
    }
  }
}

TEST(NumericFieldText, RefusesAValueThatIsNotFinite) {
  FakePlatform fake;
  EXPECT_EQ(FakePlatform::exit_status_of([] { numeric_field_text(-INF, 3); }), 1);
  EXPECT_EQ(error_code(), ERROR_OVERFLOW);
}

}  // namespace
}  // namespace drillpad::runtime
