// Texts and the operations that make, compare and store them.
//
// A text is a counted byte string of 0 to 32,767 bytes; any byte value may appear. Texts are
// values. Positions count from 1. Operations that make a text longer than the limit end the
// program with error 14 "Out of string space".
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace drillpad::runtime {

using Text = std::string;

inline constexpr std::size_t MAX_TEXT_LENGTH = 32767;

inline constexpr std::uint16_t ERROR_ILLEGAL_FUNCTION_CALL = 5;
inline constexpr std::uint16_t ERROR_OUT_OF_STRING_SPACE = 14;

// The command-line tail as the program sees it: leading blanks skipped (a tab is kept), bytes
// copied up to the first carriage return or NUL, a-z upper-cased, everything else unchanged.
Text argument_text();

// At most `length` bytes from position `start`. Length below 0 or start below 1: error 5.
// A start beyond the text's end gives the empty text.
Text substring(std::string_view text, std::int16_t start, std::int16_t length);

// Byte-by-byte unsigned ordering; where one text is a prefix of the other, the shorter is less.
std::strong_ordering compare_texts(std::string_view a, std::string_view b);
bool text_equals(std::string_view a, std::string_view b);

// The one-byte text of `code`; a code outside 0 to 255 is error 5.
Text char_text(std::int16_t code);

// The variable takes the text as its own value.
void assign_text(Text& variable, std::string_view text);

}  // namespace drillpad::runtime
