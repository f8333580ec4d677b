#include "drill/problems.h"

#include <utility>

#include "runtime/extended.h"
#include "runtime/numbers.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace drillpad::drill {
namespace {

using runtime::compare_numbers;
using runtime::Comparison;
using runtime::Extended;

constexpr float DRAW_ADVANCES = 1.0F;  // any positive argument advances the source
constexpr float OPERAND_RANGE = 12.0F;
constexpr float OPERATOR_COUNT = 4.0F;
constexpr float MIXED_KIND = 5.0F;

// floor(r * range + 1) in extended precision; exact for the source's values.
float draw_whole_number(float range) {
  const float r = runtime::random_source().next_random(DRAW_ADVANCES);
  const Extended drawn = runtime::floor_to_integral(Extended(r) * Extended(range) + Extended(1.0F));
  bool overflowed = false;
  return runtime::to_single(drawn, overflowed);
}

}  // namespace

ProblemTable& problem_table() {
  static ProblemTable table;
  return table;
}

Problem draw_problem(float drill_kind) {
  Problem problem;
  problem.left = draw_whole_number(OPERAND_RANGE);
  problem.right = draw_whole_number(OPERAND_RANGE);

  float operator_number = drill_kind;
  if (compare_numbers(drill_kind, MIXED_KIND) == Comparison::equal) {
    operator_number = draw_whole_number(OPERATOR_COUNT);
  }
  // A kind above 4.5 and below 5 rounds to 5, one past the end: the empty operator text.
  runtime::assign_text(
      problem.operator_text,
      runtime::substring(OPERATOR_SYMBOLS, runtime::round_to_int16(operator_number), 1));

  // Sums, products and the empty operator text need no shaping.
  if (runtime::text_equals(problem.operator_text, "-")) {
    if (compare_numbers(problem.right, problem.left) == Comparison::greater) {
      std::swap(problem.left, problem.right);  // the difference is never negative
    }
  } else if (runtime::text_equals(problem.operator_text, "/")) {
    problem.left = problem.left * problem.right;  // the quotient is the drawn left operand
  }
  return problem;
}

void store_problem(std::int16_t index, const Problem& problem) {
  ProblemTable& table = problem_table();
  const auto n = static_cast<std::size_t>(index);
  table.left.at(n) = problem.left;
  table.right.at(n) = problem.right;
  runtime::assign_text(table.operator_text.at(n), problem.operator_text);
}

Problem problem_at(std::int16_t index) {
  const ProblemTable& table = problem_table();
  const auto n = static_cast<std::size_t>(index);
  Problem problem;
  problem.left = table.left.at(n);
  problem.right = table.right.at(n);
  runtime::assign_text(problem.operator_text, table.operator_text.at(n));
  return problem;
}

}  // namespace drillpad::drill
