#include "runtime/formatter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/numbers.h"
#include "runtime/output.h"
#include "runtime/startup.h"
#include "runtime/text.h"

namespace drillpad::runtime {
namespace {

// The exact decimal value of a single, as a non-negative integer in decimal digits. A finite
// single is m × 2^e with m < 2^24 and -149 <= e <= 104: m × 2^e has at most 39 digits, and for
// e < 0, m × 2^e = m × 5^-e / 10^-e, where m × 5^149 has at most 8 + 105 digits.
class ExactDecimal {
 public:
  explicit ExactDecimal(std::uint32_t value) {
    do {
      push(static_cast<std::uint8_t>(value % 10U));
      value /= 10U;
    } while (value != 0);
  }

  // Multiplies by base^count, in steps whose factor stays below 2^31 so that
  // digit × factor + carry fits in 64 bits.
  void multiply_by_power(std::uint32_t base, int count) {
    const int step = base == 2 ? 30 : 13;  // 2^30 and 5^13 are both below 2^31
    while (count > 0) {
      const int n = std::min(count, step);
      std::uint64_t factor = 1;
      for (int i = 0; i < n; ++i) {
        factor *= base;
      }
      multiply(factor);
      count -= n;
    }
  }

  std::size_t size() const { return size_; }
  // The digit `i` places from the most significant one.
  std::uint8_t from_top(std::size_t i) const { return digits_[size_ - 1 - i]; }

 private:
  static constexpr std::size_t CAPACITY = 120;

  void multiply(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t product = digits_[i] * factor + carry;
      digits_[i] = static_cast<std::uint8_t>(product % 10U);
      carry = product / 10U;
    }
    while (carry != 0) {
      push(static_cast<std::uint8_t>(carry % 10U));
      carry /= 10U;
    }
  }

  void push(std::uint8_t digit) {
    if (size_ == CAPACITY) {
      std::abort();  // cannot happen for a single; never write past the buffer
    }
    digits_[size_++] = digit;
  }

  std::array<std::uint8_t, CAPACITY> digits_{};  // least significant first
  std::size_t size_ = 0;
};

// Adds one unit in the last place of a digit string; true if it carried out of the first digit
// (the string is then all zeros).
bool increment(std::string& digits) {
  for (std::size_t i = digits.size(); i > 0; --i) {
    char& digit = digits[i - 1];
    if (digit != '9') {
      ++digit;
      return false;
    }
    digit = '0';
  }
  return true;
}

// The first `count` significant digits of `digits` (with point `point`), rounded half up on the
// digit behind them, "0" behind if fewer remain. `point` follows a carry into a new digit.
std::string round_to_significant(const std::string& digits, std::size_t count, int& point) {
  if (digits.size() <= count) {
    return digits + std::string(count - digits.size(), '0');
  }
  std::string kept = digits.substr(0, count);
  if (digits[count] >= '5' && increment(kept)) {
    kept.insert(kept.begin(), '1');
    kept.pop_back();
    ++point;
  }
  return kept;
}

void write_text(std::string_view text) {
  for (const char c : text) {
    put_char(static_cast<std::uint8_t>(c));
  }
}

}  // namespace

DecimalDigits decimal_digits(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased_exponent = (bits >> 23U) & 0xFFU;
  const std::uint32_t fraction = bits & 0x7FFFFFU;
  if (biased_exponent == 0xFFU) {
    fatal_error(ERROR_OVERFLOW);
  }

  DecimalDigits result;
  if (biased_exponent == 0 && fraction == 0) {
    return result;  // zero of either sign
  }
  result.negative = (bits >> 31U) != 0;

  // value = m × 2^e exactly; a subnormal has no hidden bit and the exponent of the smallest normal.
  const std::uint32_t m = biased_exponent == 0 ? fraction : (fraction | 0x800000U);
  const int e = biased_exponent == 0 ? -149 : static_cast<int>(biased_exponent) - 150;

  ExactDecimal exact(m);
  int fraction_digits = 0;
  if (e >= 0) {
    exact.multiply_by_power(2, e);
  } else {
    exact.multiply_by_power(5, -e);
    fraction_digits = -e;
  }
  const std::size_t total = exact.size();  // no leading zeros: m is not zero
  int point = static_cast<int>(total) - fraction_digits;

  std::string digits;
  const std::size_t kept = std::min(total, SIGNIFICANT_DIGITS);
  for (std::size_t i = 0; i < kept; ++i) {
    digits.push_back(static_cast<char>('0' + exact.from_top(i)));
  }
  // Half up on the exact value: the 17th digit alone decides, whatever follows it.
  if (total > SIGNIFICANT_DIGITS && exact.from_top(SIGNIFICANT_DIGITS) >= 5 && increment(digits)) {
    digits.assign(1, '1');  // not `= "1"`: GCC 12 at -O3 warns falsely (-Wrestrict) on that
    ++point;
  }
  const std::size_t last = digits.find_last_not_of('0');
  digits.resize(last + 1);  // the first digit is never 0, so `last` exists

  result.digits = std::move(digits);
  result.point = point;
  return result;
}

std::string numeric_field_text(float value, int width) {
  const DecimalDigits decimal = decimal_digits(value);
  const std::size_t p = width < 1 ? 1 : static_cast<std::size_t>(width);
  const std::string& digits = decimal.digits;
  const bool is_zero = digits == "0";

  // Round to an integer on the 16-digit decimal: the first digit behind the units decides.
  std::string rounded;  // without leading zeros; empty for 0
  if (!is_zero) {
    const int point = decimal.point;
    char first_behind = '0';
    if (point >= static_cast<int>(digits.size())) {
      rounded = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else if (point >= 0) {
      rounded = digits.substr(0, static_cast<std::size_t>(point));
      first_behind = digits[static_cast<std::size_t>(point)];
    }
    if (first_behind >= '5' && increment(rounded)) {
      rounded.insert(rounded.begin(), '1');
    }
  }

  const std::string sign = decimal.negative ? "-" : "";
  const std::size_t n = rounded.size() + sign.size();

  if (n <= p) {
    std::string body = sign;
    if (!rounded.empty()) {
      body += rounded;
    } else if (body.size() < p) {
      body += '0';  // only a "-" that fills the field alone goes without its "0"
    }
    return std::string(p - body.size(), ' ') + body;
  }
  if (n - p <= 4) {
    return "%" + sign + rounded;
  }

  // Exponential form: the digits times ten to the exponent give the value shown.
  const std::size_t shown = std::max<std::size_t>(p - 1, 1);
  int point = decimal.point;
  const std::string mantissa = round_to_significant(digits, shown, point);
  // n >= p + 5 puts the exponent at 4 (width 1) to 39 (the largest single): two digits.
  const int exponent = point - static_cast<int>(shown);
  std::string text = "%";
  text += decimal.negative ? '-' : ' ';
  text += mantissa;
  text += "E+";
  text += static_cast<char>('0' + exponent / 10);
  text += static_cast<char>('0' + exponent % 10);
  return text;
}

UsingFormatter& using_formatter() {
  static UsingFormatter formatter;
  return formatter;
}

void UsingFormatter::begin_line(std::string_view format_template) {
  template_ = format_template;
  remaining_ = template_.size();
  pending_ = Field::none;
  pending_width_ = 0;
  pass_marker_ = false;
}

void UsingFormatter::take_field(Field wanted) {
  if (pending_ == Field::none) {
    if (template_.empty()) {
      fatal_error(ERROR_ILLEGAL_FUNCTION_CALL);
    }
    pass_marker_ = false;
    remaining_ = template_.size();
    scan();  // stops at a field: a pass that meets none is an error
  }
  pass_marker_ = true;
  if (pending_ != wanted) {
    fatal_error(ERROR_TYPE_MISMATCH);
  }
  pending_ = Field::none;
}

bool UsingFormatter::opens_numeric_field(std::size_t at) const {
  const std::string_view rest = std::string_view(template_).substr(at);
  return rest.starts_with('#') || rest.starts_with(".#") || rest.starts_with("$$") ||
         rest.starts_with("**");
}

// An unescaped character of the template that would begin a directive this formatter does not
// offer.
bool UsingFormatter::is_unsupported_directive(std::size_t at) const {
  const std::string_view rest = std::string_view(template_).substr(at);
  switch (rest.front()) {
    case '&':
    case '\\':
      return true;
    case '$':
    case '*':
      return rest.size() > 1 && rest[1] == rest[0];
    case '.':
      return rest.starts_with(".#");
    case '+':
      return at + 1 < template_.size() && opens_numeric_field(at + 1);
    default:
      return false;
  }
}

// The characters directly behind a "#" run that would extend or change the field.
bool UsingFormatter::changes_field_behind(std::size_t at) const {
  const std::string_view rest = std::string_view(template_).substr(at);
  if (rest.empty()) {
    return false;
  }
  switch (rest.front()) {
    case '.':
    case ',':
    case '+':
    case '-':
      return true;
    default:
      return rest.starts_with("^^^^");
  }
}

void UsingFormatter::scan() {
  pending_ = Field::none;
  while (remaining_ > 0) {
    const std::size_t at = position();
    const char c = template_[at];
    if (c == '#') {
      std::size_t width = 0;
      while (remaining_ > 0 && template_[position()] == '#') {
        ++width;
        --remaining_;
      }
      if (width > static_cast<std::size_t>(MAX_NUMERIC_FIELD_WIDTH) ||
          changes_field_behind(position())) {
        fatal_error(ERROR_ILLEGAL_FUNCTION_CALL);
      }
      pending_ = Field::numeric;
      pending_width_ = width;
      return;
    }
    if (c == '!') {
      --remaining_;
      pending_ = Field::text;
      pending_width_ = 1;
      return;
    }
    if (c == '_') {
      --remaining_;
      if (remaining_ == 0) {
        put_char('_');  // a trailing "_" escapes nothing and is written itself
        break;
      }
      put_char(static_cast<std::uint8_t>(template_[position()]));
      --remaining_;
      continue;
    }
    if (is_unsupported_directive(at)) {
      fatal_error(ERROR_ILLEGAL_FUNCTION_CALL);
    }
    put_char(static_cast<std::uint8_t>(c));
    --remaining_;
  }
  // The end of the template without a field: the next item starts a new pass, unless this pass
  // was begun by an item and met no field at all.
  if (!pass_marker_) {
    fatal_error(ERROR_ILLEGAL_FUNCTION_CALL);
  }
}

void UsingFormatter::put_number(float value) {
  take_field(Field::numeric);
  write_text(numeric_field_text(value, static_cast<int>(pending_width_)));
  scan();
}

void UsingFormatter::put_text(std::string_view text) {
  take_field(Field::text);
  put_char(static_cast<std::uint8_t>(text.empty() ? ' ' : text.front()));
  scan();
}

void UsingFormatter::end_line() {
  end_statement();
}

}  // namespace drillpad::runtime
