// Program flow: the generator's whole main flow.
#pragma once

#include <array>
#include <string_view>

#include "runtime/startup.h"

namespace drillpad::drill {

inline constexpr std::array<std::string_view, 7> USAGE_TEXT = {
    "Usage:  DRILLPAD t",   "Acceptable values for t are:", "   1 for addition",
    "   2 for subtraction", "   3 for multiplication",      "   4 for division",
    "   5 for mixed",
};

// The places in the flow that a failure report names. Each step has a fixed location, so the
// same failure reports the same address in every run.
namespace steps {
inline constexpr std::uint16_t SEGMENT = 0x0C1D;
inline constexpr runtime::CodeLocation READ_CLOCK{SEGMENT, 0x0012};
inline constexpr runtime::CodeLocation RESEED{SEGMENT, 0x0024};
inline constexpr runtime::CodeLocation READ_ARGUMENT{SEGMENT, 0x0036};
inline constexpr runtime::CodeLocation CONVERT_ARGUMENT{SEGMENT, 0x0048};
inline constexpr runtime::CodeLocation STORE_KIND{SEGMENT, 0x005A};
inline constexpr runtime::CodeLocation CHECK_KIND{SEGMENT, 0x006C};
inline constexpr runtime::CodeLocation WRITE_USAGE{SEGMENT, 0x007E};
inline constexpr runtime::CodeLocation DRAW_PROBLEM{SEGMENT, 0x0090};
inline constexpr runtime::CodeLocation PRINT_WORKSHEET_CELL{SEGMENT, 0x00A2};
inline constexpr runtime::CodeLocation STORE_PROBLEM{SEGMENT, 0x00B4};
inline constexpr runtime::CodeLocation WORKSHEET_ROW_BREAK{SEGMENT, 0x00C6};
inline constexpr runtime::CodeLocation EJECT_PAGE{SEGMENT, 0x00D8};
inline constexpr runtime::CodeLocation READ_PROBLEM{SEGMENT, 0x00EA};
inline constexpr runtime::CodeLocation PRINT_ANSWER_CELL{SEGMENT, 0x00FC};
inline constexpr runtime::CodeLocation ANSWER_ROW_BREAK{SEGMENT, 0x010E};
inline constexpr runtime::CodeLocation END{SEGMENT, 0x0120};
}  // namespace steps

// Seeds the random source from the clock, reads and checks `t`, then writes the usage text or
// prints the worksheet, the page eject and the answer key. Ends through `end_program`.
[[noreturn]] void run_drill();

// Whether the drill kind selects a sheet: 1 <= t <= 5, and not above 4.5 and below 5 (such a
// kind selects no operator).
bool is_valid_drill_kind(float drill_kind);

// Puts the generator's variables back to zero, as at process start (tests, benchmarks).
void reset_drill_state();

}  // namespace drillpad::drill
