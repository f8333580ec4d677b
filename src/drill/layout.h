// Sheet layout: what the printer receives for the worksheet and the answer key.
#pragma once

#include <string_view>

#include "drill/problems.h"

namespace drillpad::drill {

// "### ! ## = " then fourteen "_" (seven escaped underscores) and eight blanks: 26 characters.
inline constexpr std::string_view WORKSHEET_TEMPLATE = "### ! ## = ______________        ";
// "### ! ## = ###" and twelve blanks: 26 characters.
inline constexpr std::string_view ANSWER_TEMPLATE = "### ! ## = ###            ";
inline constexpr int FORM_FEED = 12;

// The answer-key result; kept across the whole pass, never reset between problems.
float& answer_result();

void print_worksheet_cell(const Problem& problem);
void print_answer_cell(const Problem& problem);
// After every third problem: the row's line end and two empty lines.
void print_row_break(float problem_counter);
// The form feed on a line of its own.
void eject_page();

}  // namespace drillpad::drill
