// Scaffold on the host's long double until the integer implementation lands.
#include "runtime/extended.h"

#include <cmath>
#include <limits>

namespace drillpad::runtime {
namespace {

long double to_host(const Extended& x) {
  const long double magnitude = std::ldexp(static_cast<long double>(x.significand), x.exponent);
  return x.negative ? -magnitude : magnitude;
}

Extended from_host(long double v) {
  Extended x;
  x.negative = std::signbit(v);
  if (v == 0.0L) {
    return x;
  }
  int e = 0;
  const long double m = std::frexp(std::fabs(v), &e);
  x.significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
  x.exponent = e - 64;
  return x;
}

}  // namespace

Extended::Extended(float value) : Extended(static_cast<double>(value)) {}
Extended::Extended(double value) {
  *this = from_host(static_cast<long double>(value));
}

Extended Extended::from_integer(std::int64_t value) {
  return from_host(static_cast<long double>(value));
}

Extended operator*(const Extended& a, const Extended& b) {
  return from_host(to_host(a) * to_host(b));
}
Extended operator+(const Extended& a, const Extended& b) {
  return from_host(to_host(a) + to_host(b));
}
Extended operator-(const Extended& a) {
  Extended x = a;
  x.negative = !x.negative;
  return x;
}

std::partial_ordering operator<=>(const Extended& a, const Extended& b) {
  return to_host(a) <=> to_host(b);
}
bool operator==(const Extended& a, const Extended& b) {
  return to_host(a) == to_host(b);
}

double to_double(const Extended& x, bool& overflowed) {
  const auto d = static_cast<double>(to_host(x));
  overflowed = std::isinf(d);
  return d;
}
float to_single(const Extended& x, bool& overflowed) {
  const auto f = static_cast<float>(to_host(x));
  overflowed = std::isinf(f);
  return f;
}

}  // namespace drillpad::runtime
