#include "runtime/numbers.h"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/extended.h"
#include "runtime/powers_of_ten_table.h"
#include "runtime/startup.h"

namespace drillpad::runtime {
namespace {

constexpr std::size_t NUMBER_WINDOW = 255;  // bytes examined of one number
constexpr int SIGNIFICANT_DIGITS = 18;
constexpr int EXPONENT_LIMIT = 32767;
constexpr int LOWEST_K = -346;    // any k below gives a value that rounds to zero
constexpr int HIGHEST_K = 314;    // any k above overflows
constexpr int INT32_DIGITS = 10;  // a decimal integer of more significant digits exceeds 32 bits

// The bytes of the text as the conversion sees them: upper-cased, and ending at the first NUL or
// at the end of the window, after which the text reads as NUL bytes.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

  char peek() const {
    if (position_ >= text_.size()) {
      return '\0';
    }
    const char c = text_[position_];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  void advance() { ++position_; }

  // The number starts here: nothing beyond its first NUMBER_WINDOW bytes is read.
  void open_window() { text_ = text_.substr(0, std::min(text_.size(), position_ + NUMBER_WINDOW)); }

  void skip_leading_space() {
    for (char c = peek(); c == ' ' || c == '\t' || c == '\n'; c = peek()) {
      advance();
    }
  }
  // Inside a decimal number the carriage return is ignored as well.
  void skip_inner_space() {
    for (char c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek()) {
      advance();
    }
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}

// What the suffixes "%" and "&" need to know of a number: whether it is a valid 32-bit integer
// and, if so, its value.
struct IntegerCheck {
  bool fits_int32 = false;
  std::int64_t value = 0;  // meaningful when fits_int32
};

// "%" and "&" demand a 16-bit or 32-bit integer; "!" and "#" accept anything.
void check_suffix(char suffix, const IntegerCheck& integer) {
  const bool fits_int16 = integer.fits_int32 && integer.value >= -32768 && integer.value <= 32767;
  if ((suffix == '%' && !fits_int16) || (suffix == '&' && !integer.fits_int32)) {
    fatal_error(ERROR_TYPE_MISMATCH);
  }
}

double read_radix_number(Cursor& cursor) {
  cursor.advance();  // the "&"
  std::uint32_t radix = 8;
  if (cursor.peek() == 'H') {
    radix = 16;
    cursor.advance();
  } else if (cursor.peek() == 'O') {
    cursor.advance();
  }  // any other byte: octal, and the byte belongs to the number
  cursor.open_window();

  bool minus = false;
  if (cursor.peek() == '+' || cursor.peek() == '-') {
    minus = cursor.peek() == '-';
    cursor.advance();
  }
  std::uint32_t magnitude = 0;
  bool has_digit = false;
  bool fits = true;
  for (;;) {
    const char c = cursor.peek();
    std::uint32_t digit = 0;
    if (is_decimal_digit(c)) {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    const std::uint64_t next = std::uint64_t{magnitude} * radix + digit;
    fits = fits && next <= 0xFFFFFFFFU;
    magnitude = static_cast<std::uint32_t>(next);
    has_digit = true;
    cursor.advance();
  }

  const std::uint32_t bits = minus ? 0U - magnitude : magnitude;
  const char next = cursor.peek();
  auto value = static_cast<std::int32_t>(bits);
  if ((bits >> 16U) == 0 && next != '&') {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
  }
  // The wrap of the negation must not have changed the sign.
  const std::uint32_t limit = minus ? 0x80000000U : 0x7FFFFFFFU;
  check_suffix(next, {has_digit && fits && magnitude <= limit, value});
  // Digits beyond 32 bits have no defined value; 0 keeps any wrapped remainder from passing for
  // a small number.
  return fits ? static_cast<double>(value) : 0.0;
}

// The parts of a decimal number, as read.
struct DecimalNumber {
  bool minus = false;
  bool has_digit = false;
  bool has_point = false;
  bool has_exponent = false;
  std::uint64_t leading_digits = 0;  // the first SIGNIFICANT_DIGITS significant digits
  int significant_count = 0;         // every digit from the first nonzero one on
  int digits_before_point = 0;
  int leading_zeros = 0;  // zeros before the first nonzero digit, on either side of the point
  int exponent = 0;       // the explicit exponent, its magnitude limited to EXPONENT_LIMIT
};

DecimalNumber read_decimal_number(Cursor& cursor) {
  DecimalNumber number;
  cursor.skip_inner_space();
  if (cursor.peek() == '+' || cursor.peek() == '-') {
    number.minus = cursor.peek() == '-';
    cursor.advance();
  }
  for (;;) {
    cursor.skip_inner_space();
    const char c = cursor.peek();
    if (is_decimal_digit(c)) {
      number.has_digit = true;
      if (!number.has_point) {
        ++number.digits_before_point;
      }
      if (number.significant_count == 0 && c == '0') {
        ++number.leading_zeros;
      } else {
        if (number.significant_count < SIGNIFICANT_DIGITS) {
          number.leading_digits = number.leading_digits * 10 + static_cast<std::uint64_t>(c - '0');
        }
        ++number.significant_count;
      }
    } else if (c == '.' && !number.has_point) {
      number.has_point = true;
    } else {
      break;  // a second point ends the number like any other byte
    }
    cursor.advance();
  }
  if (cursor.peek() == 'E' || cursor.peek() == 'D') {
    number.has_exponent = true;
    cursor.advance();
    cursor.skip_inner_space();
    bool negative_exponent = false;
    if (cursor.peek() == '+' || cursor.peek() == '-') {
      negative_exponent = cursor.peek() == '-';
      cursor.advance();
    }
    int magnitude = 0;
    for (;;) {
      cursor.skip_inner_space();
      const char c = cursor.peek();
      if (!is_decimal_digit(c)) {
        break;
      }
      magnitude = std::min(magnitude * 10 + (c - '0'), EXPONENT_LIMIT + 1);
      cursor.advance();
    }
    magnitude = std::min(magnitude, EXPONENT_LIMIT);
    number.exponent = negative_exponent ? -magnitude : magnitude;
  }
  cursor.skip_inner_space();  // the suffix is the next byte that is not a blank
  return number;
}

IntegerCheck decimal_integer(const DecimalNumber& number) {
  if (!number.has_digit || number.has_point || number.has_exponent ||
      number.significant_count > INT32_DIGITS) {
    return {};
  }
  // At most ten significant digits, all collected and all before the (absent) point: exact.
  const auto magnitude = static_cast<std::int64_t>(number.leading_digits);
  const std::int64_t value = number.minus ? -magnitude : magnitude;
  return {value >= INT32_MIN && value <= INT32_MAX, value};
}

// Multiplies by the table power 10^(sign × digit × step) for one octal digit of |k|.
Extended scale_by_digit(const Extended& x, int digit, std::size_t group_start, bool negative) {
  if (digit == 0) {
    return x;
  }
  const std::size_t index = group_start + static_cast<std::size_t>(digit - 1);
  const PowerOfTen& power =
      negative ? NEGATIVE_POWERS_OF_TEN[index] : POSITIVE_POWERS_OF_TEN[index];
  Extended factor;
  factor.significand = power.significand;
  factor.exponent = power.exponent;
  return x * factor;
}

// M × 10^k in extended precision: M times the table powers for the octal digits of |k|, lowest
// digit first, each product rounded to 64 bits. With |k| <= 346 the digits stay within the table.
Extended scale_decimal(std::uint64_t m, int k) {
  const bool negative = k < 0;
  const int magnitude = negative ? -k : k;
  Extended x = Extended::from_integer(static_cast<std::int64_t>(m));
  x = scale_by_digit(x, magnitude % 8, 0, negative);
  x = scale_by_digit(x, (magnitude / 8) % 8, 7, negative);
  x = scale_by_digit(x, magnitude / 64, 14, negative);
  return x;
}

std::uint64_t power_of_ten(int n) {
  std::uint64_t p = 1;
  for (int i = 0; i < n; ++i) {
    p *= 10;
  }
  return p;
}

double decimal_value(const DecimalNumber& number) {
  if (number.significant_count == 0) {
    return 0.0;  // +0, whatever the sign and the exponent
  }
  const int collected = std::min(number.significant_count, SIGNIFICANT_DIGITS);
  const std::uint64_t m = number.leading_digits * power_of_ten(SIGNIFICANT_DIGITS - collected);
  // Every term is bounded (255 digits, an exponent of at most 32,767): no overflow in int.
  int k = number.exponent + number.digits_before_point - number.leading_zeros - SIGNIFICANT_DIGITS;
  k = std::clamp(k, LOWEST_K, HIGHEST_K);
  bool overflowed = false;
  const double magnitude = to_double(scale_decimal(m, k), overflowed);
  if (overflowed) {
    fatal_error(ERROR_OVERFLOW);
  }
  return number.minus ? -magnitude : magnitude;
}

// The rounding of an integral magnitude: x to the nearest integer, ties to even. `fits` is cleared
// when the magnitude is 2^64 or more.
std::uint64_t rounded_magnitude(const Extended& x, bool& fits) {
  fits = true;
  if (x.is_zero() || x.exponent <= -65) {
    return 0;  // |x| < 1/2
  }
  if (x.exponent > 0) {
    fits = false;
    return 0;
  }
  if (x.exponent == 0) {
    return x.significand;
  }
  const auto shift = static_cast<unsigned>(-x.exponent);  // 1 to 64
  const std::uint64_t kept = shift == 64 ? 0 : x.significand >> shift;
  const std::uint64_t rest = shift == 64 ? x.significand : x.significand & ((1ULL << shift) - 1);
  const std::uint64_t half = 1ULL << (shift - 1);
  if (rest > half || (rest == half && (kept & 1U) != 0)) {
    return kept + 1;  // at most 2^63: no wrap
  }
  return kept;
}

// x rounded to the nearest integer (ties to even), if it lies in [minimum, maximum]; else error 6.
std::int64_t round_in_range(const Extended& x, std::int64_t minimum, std::int64_t maximum) {
  bool fits = false;
  const std::uint64_t magnitude = rounded_magnitude(x, fits);
  const auto limit = static_cast<std::uint64_t>(x.negative ? -minimum : maximum);
  if (!fits || magnitude > limit) {
    fatal_error(ERROR_OVERFLOW);
  }
  const auto value = static_cast<std::int64_t>(magnitude);
  return x.negative ? -value : value;
}

}  // namespace

double text_to_number(std::string_view text) {
  Cursor cursor(text);
  cursor.skip_leading_space();
  if (cursor.peek() == '&') {
    return read_radix_number(cursor);
  }
  cursor.open_window();
  const DecimalNumber number = read_decimal_number(cursor);
  check_suffix(cursor.peek(), decimal_integer(number));
  return decimal_value(number);
}

Extended floor_to_integral(const Extended& x) {
  if (x.is_zero() || x.exponent >= 0) {
    return x;  // already integral; -0 stays -0
  }
  if (x.exponent <= -64) {
    // 0 < |x| < 1
    return x.negative ? Extended::from_integer(-1) : Extended{};
  }
  const auto fraction_bits = static_cast<unsigned>(-x.exponent);  // 1 to 63
  const std::uint64_t fraction_mask = (1ULL << fraction_bits) - 1;
  const std::uint64_t whole = x.significand & ~fraction_mask;
  if (whole == x.significand) {
    return x;
  }
  if (!x.negative) {
    return Extended::from_parts(false, whole, x.exponent);
  }
  // Away from zero for a negative value: the integral part's magnitude plus one.
  const std::uint64_t magnitude = (whole >> fraction_bits) + 1;  // below 2^63: no wrap
  return Extended::from_parts(true, magnitude, 0);
}

std::int16_t round_to_int16(const Extended& x) {
  return static_cast<std::int16_t>(round_in_range(x, INT16_MIN, INT16_MAX));
}

std::int32_t round_to_int32(const Extended& x) {
  return static_cast<std::int32_t>(round_in_range(x, INT32_MIN, INT32_MAX));
}

float round_to_single(double x) {
  bool overflowed = false;
  const float single = to_single(Extended(x), overflowed);
  if (overflowed) {
    fatal_error(ERROR_OVERFLOW);
  }
  return single;
}

Comparison compare_numbers(const Extended& x, const Extended& y) {
  const auto order = x <=> y;
  if (std::is_lt(order)) {
    return Comparison::less;
  }
  return std::is_gt(order) ? Comparison::greater : Comparison::equal;
}

std::int32_t int32_remainder(std::int32_t dividend, std::int32_t divisor) {
  if (divisor == 0) {
    fatal_error(ERROR_DIVISION_BY_ZERO);
  }
  // Magnitudes as unsigned 32-bit values: |INT32_MIN| is 2^31 and needs no signed negation.
  const auto dividend_bits = static_cast<std::uint32_t>(dividend);
  const auto divisor_bits = static_cast<std::uint32_t>(divisor);
  const std::uint32_t dividend_magnitude = dividend < 0 ? 0U - dividend_bits : dividend_bits;
  const std::uint32_t divisor_magnitude = divisor < 0 ? 0U - divisor_bits : divisor_bits;
  const std::uint32_t remainder = dividend_magnitude % divisor_magnitude;  // below 2^31
  const auto magnitude = static_cast<std::int32_t>(remainder);
  return dividend < 0 ? -magnitude : magnitude;
}

Comparison compare_int32(std::int32_t x, std::int32_t y) {
  if (x < y) {
    return Comparison::less;
  }
  return x > y ? Comparison::greater : Comparison::equal;
}

}  // namespace drillpad::runtime
