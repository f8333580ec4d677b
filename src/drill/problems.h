// Problem generation: drawing the problems of a run and keeping them for the answer key.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/text.h"

namespace drillpad::drill {

// "+-*/": character 1 is addition, 2 subtraction, 3 multiplication, 4 division.
inline constexpr std::string_view OPERATOR_SYMBOLS = "+-*/";
inline constexpr int PROBLEM_COUNT = 60;

struct Problem {
  float left = 0.0F;
  runtime::Text operator_text;
  float right = 0.0F;
};

// The problems of one run as three parallel arrays indexed 1 to 60; entry 0 is never used.
struct ProblemTable {
  std::array<float, PROBLEM_COUNT + 1> left{};
  std::array<float, PROBLEM_COUNT + 1> right{};
  std::array<runtime::Text, PROBLEM_COUNT + 1> operator_text{};
};

ProblemTable& problem_table();

// Draws one problem of the kind: left operand, right operand, and for the mixed kind (exactly 5)
// an operator draw; then shapes it so that a difference is never negative and a quotient is whole.
Problem draw_problem(float drill_kind);

void store_problem(std::int16_t index, const Problem& problem);
Problem problem_at(std::int16_t index);

}  // namespace drillpad::drill
