/*
 * Builds, cuts, compares and stores the program's byte-string texts. Functions that produce a
 * non-empty text pass its bytes through one helper that enforces the length limit, and numeric
 * arguments out of range go to fatal_error before any bytes are taken. Equality reuses the
 * ordering routine, so the two cannot disagree.
 */
#include "runtime/text.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <string>

#include "runtime/platform.h"
#include "runtime/startup.h"

namespace drillpad::runtime {
namespace {

constexpr char BLANK = ' ';
constexpr char CARRIAGE_RETURN = '\r';

// Every text the run time makes passes through here, so the length limit holds everywhere.
Text make_text(std::string_view bytes) {
  // The limit itself is allowed: 32,767 bytes pass, 32,768 do not.
  if (bytes.size() > MAX_TEXT_LENGTH) {
    fatal_error(ERROR_OUT_OF_STRING_SPACE);
  }
  return Text(bytes);
}

}  // namespace

Text argument_text() {
  const std::string tail = platform().command_tail();
  std::size_t position = 0;
  while (position < tail.size() && tail[position] == BLANK) {
    ++position;  // only blanks: a leading tab is part of the argument
  }
  std::string copied;
  for (; position < tail.size(); ++position) {
    const char c = tail[position];
    if (c == CARRIAGE_RETURN || c == '\0') {
      break;
    }
    copied.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return make_text(copied);
}

Text substring(std::string_view text, std::int16_t start, std::int16_t length) {
  if (length < 0 || start < 1) {
    fatal_error(ERROR_ILLEGAL_FUNCTION_CALL);
  }
  const auto first = static_cast<std::size_t>(start - 1);
  // Start 4 in "ABC" gives first 3, the size, so the result is empty. Start 3 with length 9 gives
  // "C", because substr clips the length to what is left.
  if (first >= text.size()) {
    return {};
  }
  return make_text(text.substr(first, static_cast<std::size_t>(length)));
}

std::strong_ordering compare_texts(std::string_view a, std::string_view b) {
  const std::size_t shorter = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shorter; ++i) {
    // Plain char may be signed, which would put byte 0x80 below 'A'.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) {
      return x <=> y;
    }
  }
  return a.size() <=> b.size();
}

bool text_equals(std::string_view a, std::string_view b) {
  return compare_texts(a, b) == std::strong_ordering::equal;
}

Text char_text(std::int16_t code) {
  if (code < 0 || code > 255) {
    fatal_error(ERROR_ILLEGAL_FUNCTION_CALL);
  }
  return make_text(std::string(1, static_cast<char>(code)));
}

void assign_text(Text& variable, std::string_view text) {
  variable = make_text(text);
}

}  // namespace drillpad::runtime
