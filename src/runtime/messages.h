// MessageTable: every text the run time can show, by message number.
#pragma once

#include <cstdint>
#include <string_view>

namespace drillpad::runtime {

// Run-time error n is stored under message number RUNTIME_MESSAGE_BASE + n.
inline constexpr std::uint16_t RUNTIME_MESSAGE_BASE = 0x1000;
inline constexpr std::uint16_t UNPRINTABLE_ERROR = 255;

// Message numbers of the fixed pieces of the report and of the other non-error texts.
enum MessageNumber : std::uint16_t {
  MSG_IN = 0x0001,              // " in "
  MSG_MODULE = 0x0002,          // "module "
  MSG_AT_ADDRESS = 0x0003,      // " at address "
  MSG_HIT_ANY_KEY = 0x0004,     // "Hit any key to return to system"
  MSG_RUN_TIME_ERROR = 0x0005,  // "run-time error "
  MSG_BYTES_FREE = 0x0010,
  MSG_BREAK = 0x0011,
  MSG_STRING_SPACE_CORRUPT = 0x0012,
  MSG_ERROR_IN_EXE_FILE = 0x0013,
  MSG_OUT_OF_STACK_SPACE = 0x0014,
  MSG_NO_LINE_NUMBER_IN = 0x0015,
  MSG_INITIALIZATION_ERROR = 0x0016,
  MSG_MEMORY_ARENA_ERROR = 0x0017,
  MSG_FAR_HEAP_CORRUPT = 0x0018,
  MSG_RANDOM_SEED_RANGE = 0x0019,
  // Low-level failures: the text carries its own line ends.
  MSG_R6000 = 0x6000,  // stack overflow
  MSG_R6002 = 0x6002,  // floating point not loaded
  MSG_R6003 = 0x6003,  // integer divide by 0
  // Start-up failures, all at or above 0x9800; their reports carry no location.
  MSG_REQUIRES_NEWER_SYSTEM = 0x9800,
  MSG_STARTUP_OUT_OF_MEMORY = 0x9801,
};

// The text stored under `number`, or an empty view when the table has no entry for it.
std::string_view lookup_message(std::uint16_t number);

// The message of run-time error `error` (1 to 255); "Unprintable error" when the table has none.
std::string_view runtime_error_message(std::uint16_t error);

}  // namespace drillpad::runtime
