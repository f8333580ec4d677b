// Number conversions, rounding and comparisons of the run time.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/extended.h"

namespace drillpad::runtime {

inline constexpr std::uint16_t ERROR_OVERFLOW = 6;
inline constexpr std::uint16_t ERROR_DIVISION_BY_ZERO = 11;
inline constexpr std::uint16_t ERROR_TYPE_MISMATCH = 13;

enum class Comparison { less, equal, greater };

// Reads the longest leading part of `text` that forms a number and ignores the rest:
//   - leading blanks, tabs and line feeds are skipped;
//   - "&H", "&O" or "&" open a hexadecimal or octal integer of up to 32 bits;
//   - otherwise a decimal number: sign, digits with at most one point, and an exponent after "E"
//     or "D"; blanks, tabs, line feeds and carriage returns inside it are ignored;
//   - a suffix "!" or "#" is accepted, "%" and "&" demand a 16-bit or 32-bit integer.
// The decimal value is formed from at most 18 significant digits, scaled by table powers of ten
// in extended precision and rounded once to double. Ends the program with error 6 "Overflow" for
// a value beyond the double range and with error 13 "Type mismatch" for a suffix that the number
// does not fit (the suffix is checked first).
double text_to_number(std::string_view text);

// The largest integral value not above x; exact.
Extended floor_to_integral(const Extended& x);

// x rounded to the nearest integer, ties to even; error 6 when the result does not fit.
std::int16_t round_to_int16(const Extended& x);
std::int32_t round_to_int32(const Extended& x);

// x rounded to single precision as a store does it; error 6 when it is too large for a single.
float round_to_single(double x);

// Exact comparison; +0 and -0 are equal.
Comparison compare_numbers(const Extended& x, const Extended& y);

// Remainder of the division truncated toward zero: the sign of the dividend, magnitude
// |dividend| mod |divisor|. A divisor of 0 is error 11.
std::int32_t int32_remainder(std::int32_t dividend, std::int32_t divisor);

Comparison compare_int32(std::int32_t x, std::int32_t y);

}  // namespace drillpad::runtime
