#include "drill/layout.h"

#include "runtime/formatter.h"
#include "runtime/numbers.h"
#include "runtime/output.h"
#include "runtime/text.h"

namespace drillpad::drill {
namespace {

constexpr std::int32_t CELLS_PER_ROW = 3;
constexpr int LINE_ENDS_PER_ROW_BREAK = 3;  // the row's own line end and two empty lines

// Both cells begin alike: the left operand, the operator and the right operand, on the printer.
runtime::UsingFormatter& begin_cell(std::string_view cell_template, const Problem& problem) {
  runtime::select_printer();
  runtime::UsingFormatter& formatter = runtime::using_formatter();
  formatter.begin_line(cell_template);
  formatter.put_number(problem.left);
  formatter.put_text(problem.operator_text);
  formatter.put_number(problem.right);
  return formatter;
}

}  // namespace

float& answer_result() {
  static float result = 0.0F;
  return result;
}

void print_worksheet_cell(const Problem& problem) {
  begin_cell(WORKSHEET_TEMPLATE, problem).end_line();
}

void print_answer_cell(const Problem& problem) {
  // Single-precision arithmetic on the single operands; with operands of 1 to 144 every result is
  // exact. An empty operator text keeps the previous result, deliberately.
  float& result = answer_result();
  if (runtime::text_equals(problem.operator_text, "+")) {
    result = problem.left + problem.right;
  } else if (runtime::text_equals(problem.operator_text, "-")) {
    result = problem.left - problem.right;
  } else if (runtime::text_equals(problem.operator_text, "*")) {
    result = problem.left * problem.right;
  } else if (runtime::text_equals(problem.operator_text, "/")) {
    result = problem.left / problem.right;
  }

  runtime::UsingFormatter& formatter = begin_cell(ANSWER_TEMPLATE, problem);
  formatter.put_number(result);
  formatter.end_line();
}

void print_row_break(float problem_counter) {
  const std::int32_t n = runtime::round_to_int32(problem_counter);
  if (runtime::compare_int32(runtime::int32_remainder(n, CELLS_PER_ROW), 0) !=
      runtime::Comparison::equal) {
    return;
  }
  for (int i = 0; i < LINE_ENDS_PER_ROW_BREAK; ++i) {
    runtime::select_printer();
    runtime::write_line("");
  }
}

void eject_page() {
  runtime::select_printer();
  runtime::write_line(runtime::char_text(FORM_FEED));
}

}  // namespace drillpad::drill
