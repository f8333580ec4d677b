// Scaffold: the exact conversions land with the number parser.
#include "runtime/numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/startup.h"

namespace drillpad::runtime {

double text_to_number(std::string_view text) {
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

Extended floor_to_integral(const Extended& x) {
  bool overflowed = false;
  return Extended(std::floor(to_double(x, overflowed)));
}

std::int16_t round_to_int16(const Extended& x) {
  bool overflowed = false;
  const double r = std::nearbyint(to_double(x, overflowed));
  if (r < -32768.0 || r > 32767.0) {
    fatal_error(ERROR_OVERFLOW);
  }
  return static_cast<std::int16_t>(r);
}

std::int32_t round_to_int32(const Extended& x) {
  bool overflowed = false;
  const double r = std::nearbyint(to_double(x, overflowed));
  if (r < -2147483648.0 || r > 2147483647.0) {
    fatal_error(ERROR_OVERFLOW);
  }
  return static_cast<std::int32_t>(r);
}

float round_to_single(double x) {
  const auto f = static_cast<float>(x);
  if (std::isinf(f)) {
    fatal_error(ERROR_OVERFLOW);
  }
  return f;
}

Comparison compare_numbers(const Extended& x, const Extended& y) {
  const auto order = x <=> y;
  if (order < 0) {
    return Comparison::less;
  }
  return order > 0 ? Comparison::greater : Comparison::equal;
}

std::int32_t int32_remainder(std::int32_t dividend, std::int32_t divisor) {
  if (divisor == 0) {
    fatal_error(ERROR_DIVISION_BY_ZERO);
  }
  return divisor == -1 ? 0 : dividend % divisor;
}

Comparison compare_int32(std::int32_t x, std::int32_t y) {
  if (x < y) {
    return Comparison::less;
  }
  return x > y ? Comparison::greater : Comparison::equal;
}

}  // namespace drillpad::runtime
