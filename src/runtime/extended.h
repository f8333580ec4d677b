// Extended: a binary floating-point value with a 64-bit significand, computed in integers.
//
// The value is (-1)^negative × significand × 2^exponent. A nonzero value is normalised: bit 63 of
// the significand is set. Zero has a significand of 0 and keeps its sign (its exponent is 0).
// Every operation rounds its exact result to 64 significant bits, to nearest with ties to even,
// using integer arithmetic only, so results are the same on every processor. The exponent is not
// limited as in the 80-bit hardware format: it only has to hold the values of this program, whose
// magnitudes stay between 2^-1300 and 2^1300, far inside 32 bits. Only finite values exist; the
// widenings take finite singles and doubles only.
//
// None of the functions allocates or throws.
#pragma once

#include <compare>
#include <cstdint>

namespace drillpad::runtime {

struct Extended {
  bool negative = false;
  std::int32_t exponent = 0;
  std::uint64_t significand = 0;

  constexpr Extended() = default;
  // Exact widenings: every finite single and double is an Extended.
  Extended(float value);   // NOLINT(google-explicit-constructor): widening is exact
  Extended(double value);  // NOLINT(google-explicit-constructor): widening is exact

  // Exact for every value, INT64_MIN included.
  static Extended from_integer(std::int64_t value);
  // (-1)^negative × magnitude × 2^exponent, normalised; exact.
  static Extended from_parts(bool negative, std::uint64_t magnitude, std::int32_t exponent);

  bool is_zero() const { return significand == 0; }
};

// The product and the sum, each rounded once to 64 significant bits (ties to even). An exact
// zero sum is +0 unless both addends are -0.
Extended operator*(const Extended& a, const Extended& b);
Extended operator+(const Extended& a, const Extended& b);
Extended operator-(const Extended& a);

// Exact comparison of the values; +0 and -0 are equal.
std::partial_ordering operator<=>(const Extended& a, const Extended& b);
bool operator==(const Extended& a, const Extended& b);

// Rounding to the binary formats, once, to nearest with ties to even; a magnitude below the
// normal range gives a subnormal or a zero of the value's sign. `overflowed` is set (and the
// result is an infinity) when the rounded magnitude does not fit, that is for a magnitude of at
// least 2^1024 - 2^970 (double) or 2^128 - 2^103 (single); otherwise it is cleared.
double to_double(const Extended& x, bool& overflowed);
float to_single(const Extended& x, bool& overflowed);

}  // namespace drillpad::runtime
