/*
 * Carries one run from the clock to process exit in two passes over a shared problem table. The
 * first pass draws, prints and stores each problem; the second reads the same entries back, so the
 * key matches the worksheet. `enter_step` comes before each operation because it sets the location
 * that a failure there reports.
 */
#include "drill/flow.h"

#include <bit>
#include <cstdint>

#include "drill/layout.h"
#include "drill/problems.h"
#include "runtime/numbers.h"
#include "runtime/output.h"
#include "runtime/random.h"
#include "runtime/startup.h"
#include "runtime/text.h"

namespace drillpad::drill {
namespace {

using runtime::compare_numbers;
using runtime::Comparison;
using runtime::enter_step;

constexpr float FIRST_KIND = 1.0F;
constexpr float LAST_KIND = 5.0F;
constexpr float NO_OPERATOR_FROM = 4.5F;  // kinds above this and below 5 select no operator
constexpr float LAST_PROBLEM = 60.0F;

// Negation by the sign bit, so that midnight seeds from negative zero.
double negated_seed_time(float seconds) {
  // At midnight 0x00000000 becomes 0x80000000, which is -0.0; subtracting from zero would give
  // +0.0.
  const auto flipped = std::bit_cast<float>(std::bit_cast<std::uint32_t>(seconds) ^ 0x80000000U);
  return static_cast<double>(flipped);
}

[[noreturn]] void write_usage() {
  enter_step(steps::WRITE_USAGE);
  for (const std::string_view line : USAGE_TEXT) {
    runtime::write_line(line);
  }
  runtime::end_program(runtime::ExitStatus::usage);
}

}  // namespace

void reset_drill_state() {
  problem_table() = ProblemTable{};
  answer_result() = 0.0F;
}

bool is_valid_drill_kind(float drill_kind) {
  if (compare_numbers(drill_kind, FIRST_KIND) == Comparison::less ||
      compare_numbers(drill_kind, LAST_KIND) == Comparison::greater) {
    return false;
  }
  // Such a kind would print 60 problems without an operator and a key of stale results.
  return !(compare_numbers(drill_kind, NO_OPERATOR_FROM) == Comparison::greater &&
           compare_numbers(drill_kind, LAST_KIND) == Comparison::less);
}

void run_drill() {
  enter_step(steps::READ_CLOCK);
  const float seconds = runtime::time_of_day();
  enter_step(steps::RESEED);
  runtime::random_source().reseed(negated_seed_time(seconds));

  enter_step(steps::READ_ARGUMENT);
  const runtime::Text argument = runtime::argument_text();
  enter_step(steps::CONVERT_ARGUMENT);
  const double value = runtime::text_to_number(argument);
  enter_step(steps::STORE_KIND);
  // The check and the draws see only this single: 4.99999999 becomes 5.0F and counts as mixed.
  const float drill_kind = runtime::round_to_single(value);
  enter_step(steps::CHECK_KIND);
  if (!is_valid_drill_kind(drill_kind)) {
    // Does not return, so an invalid kind never reaches the draws.
    write_usage();
  }

  float problem_counter = 1.0F;
  // Runs 1 to 60 and leaves at 61. The table's last index is `PROBLEM_COUNT`, so a higher
  // `LAST_PROBLEM` needs a larger table, or `at` throws.
  while (compare_numbers(problem_counter, LAST_PROBLEM) != Comparison::greater) {
    enter_step(steps::DRAW_PROBLEM);
    const Problem problem = draw_problem(drill_kind);
    enter_step(steps::PRINT_WORKSHEET_CELL);
    print_worksheet_cell(problem);
    enter_step(steps::STORE_PROBLEM);
    store_problem(runtime::round_to_int16(problem_counter), problem);
    enter_step(steps::WORKSHEET_ROW_BREAK);
    print_row_break(problem_counter);
    problem_counter = problem_counter + 1.0F;
  }

  // Problem 60 completes a row, so its row break has already ended the line before the form feed.
  enter_step(steps::EJECT_PAGE);
  eject_page();

  problem_counter = 1.0F;
  while (compare_numbers(problem_counter, LAST_PROBLEM) != Comparison::greater) {
    enter_step(steps::READ_PROBLEM);
    const Problem problem = problem_at(runtime::round_to_int16(problem_counter));
    enter_step(steps::PRINT_ANSWER_CELL);
    print_answer_cell(problem);
    enter_step(steps::ANSWER_ROW_BREAK);
    print_row_break(problem_counter);
    problem_counter = problem_counter + 1.0F;
  }

  enter_step(steps::END);
  runtime::end_program(runtime::ExitStatus::sheet_printed);
}

}  // namespace drillpad::drill
