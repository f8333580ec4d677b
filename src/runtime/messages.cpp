/*
 * Maps message numbers to their texts with one constant table and two lookups over it. Error
 * numbers are shifted by RUNTIME_MESSAGE_BASE, so they share the table with the fixed report
 * pieces without clashing. runtime_error_message does that shift, searches through lookup_message
 * and falls back to the text for UNPRINTABLE_ERROR. The texts are string literals, so a returned
 * view stays valid for the whole run and nobody has to free it.
 */
#include "runtime/messages.h"

#include <array>
#include <cstdint>

namespace drillpad::runtime {
namespace {

struct MessageEntry {
  std::uint16_t number;
  std::string_view text;
};

// Builds the table key of a run-time error: err(11) is 0x100B. Errors 1 to 255 take 0x1001 to
// 0x10FF, a range that no MSG_ number uses.
constexpr std::uint16_t err(std::uint16_t n) {
  return RUNTIME_MESSAGE_BASE + n;
}

// The table is searched in order; numbers are unique.
constexpr std::array MESSAGE_TABLE = {
    MessageEntry{MSG_IN, " in "},
    MessageEntry{MSG_MODULE, "module "},
    MessageEntry{MSG_AT_ADDRESS, " at address "},
    MessageEntry{MSG_HIT_ANY_KEY, "Hit any key to return to system"},
    MessageEntry{MSG_RUN_TIME_ERROR, "run-time error "},
    MessageEntry{err(2), "Syntax error"},
    MessageEntry{err(5), "Illegal function call"},
    MessageEntry{err(6), "Overflow"},
    MessageEntry{err(7), "Out of memory"},
    MessageEntry{err(9), "Subscript out of range"},
    MessageEntry{err(10), "Duplicate definition"},
    MessageEntry{err(11), "Division by zero"},
    MessageEntry{err(13), "Type mismatch"},
    MessageEntry{err(14), "Out of string space"},
    MessageEntry{err(16), "String formula too complex"},
    MessageEntry{err(24), "Device timeout"},
    MessageEntry{err(25), "Device fault"},
    MessageEntry{err(27), "Out of paper"},
    MessageEntry{err(40), "Variable required"},
    MessageEntry{err(51), "Internal error"},
    MessageEntry{err(52), "Bad file name or number"},
    MessageEntry{err(53), "File not found"},
    MessageEntry{err(54), "Bad file mode"},
    MessageEntry{err(55), "File already open"},
    MessageEntry{err(57), "Device I/O error"},
    MessageEntry{err(58), "File already exists"},
    MessageEntry{err(59), "Bad record length"},
    MessageEntry{err(61), "Disk full"},
    MessageEntry{err(62), "Input past end of file"},
    MessageEntry{err(63), "Bad record number"},
    MessageEntry{err(64), "Bad file name"},
    MessageEntry{err(67), "Too many files"},
    MessageEntry{err(68), "Device unavailable"},
    MessageEntry{err(69), "Communication-buffer overflow"},
    MessageEntry{err(70), "Permission denied"},
    MessageEntry{err(71), "Disk not ready"},
    MessageEntry{err(72), "Disk-media error"},
    MessageEntry{err(73), "Advanced feature unavailable"},
    MessageEntry{err(74), "Rename across disks"},
    MessageEntry{err(75), "Path/File access error"},
    MessageEntry{err(76), "Path not found"},
    MessageEntry{err(UNPRINTABLE_ERROR), "Unprintable error"},
    MessageEntry{MSG_BYTES_FREE, "Bytes free"},
    MessageEntry{MSG_BREAK, "*Break*"},
    MessageEntry{MSG_STRING_SPACE_CORRUPT, "String space corrupt"},
    MessageEntry{MSG_ERROR_IN_EXE_FILE, "Error in EXE file"},
    MessageEntry{MSG_OUT_OF_STACK_SPACE, "Out of stack space"},
    MessageEntry{MSG_NO_LINE_NUMBER_IN, "No line number in "},
    MessageEntry{MSG_INITIALIZATION_ERROR, "Error during run-time initialization"},
    MessageEntry{MSG_MEMORY_ARENA_ERROR, "DOS memory-arena error"},
    MessageEntry{MSG_FAR_HEAP_CORRUPT, "Far heap corrupt"},
    MessageEntry{MSG_RANDOM_SEED_RANGE, "Random-number seed (-32768 to 32767)"},
    MessageEntry{MSG_R6000, "R6000\r\n- stack overflow\r\n"},
    MessageEntry{MSG_R6002, "R6002\r\n- floating point not loaded\r\n"},
    MessageEntry{MSG_R6003, "R6003\r\n- integer divide by 0\r\n"},
    MessageEntry{MSG_REQUIRES_NEWER_SYSTEM, "Requires DOS 2.10 or later"},
    MessageEntry{MSG_STARTUP_OUT_OF_MEMORY, "Out of memory"},
};

}  // namespace

// Linear search in which the first match wins, so a second entry with the same number would never
// be found.
std::string_view lookup_message(std::uint16_t number) {
  for (const auto& entry : MESSAGE_TABLE) {
    if (entry.number == number) {
      return entry.text;
    }
  }
  // The empty view means "not found", and runtime_error_message relies on that. An entry with an
  // empty text would look missing to it.
  return {};
}

std::string_view runtime_error_message(std::uint16_t error) {
  std::string_view text;
  // The check comes before the addition because a larger number could land on an unrelated text:
  // 0x5000 would reach MSG_R6000, and 0xF001 would wrap round to MSG_IN.
  if (error >= 1 && error <= UNPRINTABLE_ERROR) {
    text = lookup_message(static_cast<std::uint16_t>(RUNTIME_MESSAGE_BASE + error));
  }
  // Error 53 finds 0x1035, "File not found". Error 3 has no entry and error 300 skips the search,
  // so both end at 0x10FF. That entry must stay in the table, or the result here could be empty.
  return text.empty() ? lookup_message(RUNTIME_MESSAGE_BASE + UNPRINTABLE_ERROR) : text;
}

}  // namespace drillpad::runtime
