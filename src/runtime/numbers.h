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

// Reads the longest leading part of `text` that forms a number and ignores the rest. Letters
// count without regard to case; a NUL byte ends the text. After the leading blanks, tabs and line
// feeds, a number is read from at most 255 bytes (a radix number from 255 bytes after its prefix).
//   - "&H", "&O" or "&" open a hexadecimal or octal integer: an optional sign, then digits ("0" to
//     "9", and "A" to "F" in hexadecimal) taken into 32 bits. A "-" negates in 32 bits; a result
//     of 0 to 0xFFFF not followed by "&" is read as a signed 16-bit integer, otherwise as a signed
//     32-bit one (so "&HFFFF" is -1 and "&HFFFF&" is 65535). A number with no digit, or with
//     digits beyond 32 bits, has the value 0.
//   - Otherwise a decimal number: sign, digits with at most one point, and an exponent after "E"
//     or "D" (a marker after the mantissa is always taken, digits or not); blanks, tabs, line
//     feeds and carriage returns inside it are ignored. Without a nonzero digit it is +0.
//   - The byte after the number (in a decimal number the first one that is not a blank, tab, line
//     feed or carriage return) may be a suffix: "!" and "#" are accepted, "%" and "&" demand a
//     16-bit or a 32-bit integer (digits, and in a decimal number no point and no exponent).
// The decimal value is M × 10^k, M the first 18 significant digits (later ones count as zeros)
// and k limited to -346..314; M is scaled by up to three table powers of ten, each product
// rounded to 64 bits, and the result rounded once to double (subnormals included).
// Ends the program with error 13 "Type mismatch" for a suffix that the number does not fit and
// then with error 6 "Overflow" for a magnitude of 2^1024 - 2^970 or more (the suffix is checked
// first, so "1E999%" is error 13).
double text_to_number(std::string_view text);

// The largest integral value not above x; exact.
Extended floor_to_integral(const Extended& x);

// x rounded to the nearest integer, ties to even; error 6 when the result does not fit.
std::int16_t round_to_int16(const Extended& x);
std::int32_t round_to_int32(const Extended& x);

// x rounded to single precision as a store does it, once, ties to even (a magnitude below the
// single range gives a subnormal or zero); error 6 when it is too large for a single.
float round_to_single(double x);

// Exact comparison; +0 and -0 are equal.
Comparison compare_numbers(const Extended& x, const Extended& y);

// Remainder of the division truncated toward zero: the sign of the dividend, magnitude
// |dividend| mod |divisor|. A divisor of 0 is error 11.
std::int32_t int32_remainder(std::int32_t dividend, std::int32_t divisor);

Comparison compare_int32(std::int32_t x, std::int32_t y);

}  // namespace drillpad::runtime
