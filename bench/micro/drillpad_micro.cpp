// Micro-benchmarks of the program's hot paths, each through the public interface: the number
// parser, one formatted cell on the printer channel, and whole runs into an in-memory printer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "drill/layout.h"
#include "memory_platform.h"
#include "runtime/formatter.h"
#include "runtime/numbers.h"
#include "runtime/output.h"
#include "runtime/printer.h"

namespace drillpad::bench {
namespace {

constexpr std::size_t SHEET_BYTES = 3363;
constexpr std::size_t CELL_BYTES = 26;
constexpr std::size_t LONG_INPUT = 255;

// Runs `body`; false if it ended the process (a run-time error) instead of returning.
template <typename Body>
bool returns_normally(Body&& body) {
  try {
    body();
    return true;
  } catch (const ProcessEnd&) {
    return false;
  }
}

std::string repeated_to(std::string_view unit, std::size_t length) {
  std::string text;
  while (text.size() < length) {
    text += unit;
  }
  text.resize(length);
  return text;
}

std::string prefixed(std::string_view prefix, std::string_view rest) {
  std::string text(prefix);
  text.append(rest);
  return text;
}

// Bytes-processed counter: `per_iteration` bytes in every iteration run so far.
void count_bytes(benchmark::State& state, std::size_t per_iteration) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(per_iteration));
}

// --- text_to_number

void convert(benchmark::State& state, const std::string& input, double expected) {
  MemoryPlatform platform;
  double value = 0.0;
  if (!returns_normally([&] { value = runtime::text_to_number(input); })) {
    state.SkipWithError("the conversion ended the program");
    return;
  }
  if (std::abs(value - expected) > std::abs(expected) * 1e-12) {
    state.SkipWithError("the conversion gave a wrong value");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(runtime::text_to_number(input));
  }
  count_bytes(state, input.size());
}

BENCHMARK_CAPTURE(convert, short_digit, std::string("5"), 5.0);
BENCHMARK_CAPTURE(convert, short_argument_tail, std::string("2\r"), 2.0);
BENCHMARK_CAPTURE(convert, short_fraction, std::string("4.5"), 4.5);
// 255 digits: 1234567890 repeated; the value is 1.2345678901234567890...E254.
BENCHMARK_CAPTURE(convert, long_digits, repeated_to("1234567890", LONG_INPUT),
                  1.2345678901234567890e254);
// 255 digits after a point: 0.1234567890...
BENCHMARK_CAPTURE(convert, long_fraction, prefixed(".", repeated_to("1234567890", LONG_INPUT - 1)),
                  0.12345678901234567890);
// 254 blanks, then the digit.
BENCHMARK_CAPTURE(convert, long_leading_blanks, prefixed(std::string(LONG_INPUT - 1, ' '), "5"),
                  5.0);

// --- one formatted cell on the printer channel

// Formats one cell per iteration into the in-memory printer; after every third cell the row is
// ended, as the sheet does, so that the channel never wraps a line.
template <typename Cell>
void format_cells(benchmark::State& state, Cell&& cell) {
  MemoryPlatform platform;
  if (!returns_normally(cell) || platform.printed.size() != CELL_BYTES) {
    state.SkipWithError("a cell is not 26 bytes on the printer");
    return;
  }
  runtime::printer_channel().line_end();
  int in_row = 0;
  try {
    for (auto _ : state) {
      cell();
      if (++in_row == 3) {
        runtime::printer_channel().line_end();
        in_row = 0;
        platform.printed.clear();
      }
    }
  } catch (const ProcessEnd&) {
    state.SkipWithError("formatting ended the program");
  }
  count_bytes(state, CELL_BYTES);
}

void worksheet_cell(benchmark::State& state) {
  format_cells(state, [] {
    runtime::select_printer();
    runtime::UsingFormatter& formatter = runtime::using_formatter();
    formatter.begin_line(drill::WORKSHEET_TEMPLATE);
    formatter.put_number(11.0F);
    formatter.put_text("-");
    formatter.put_number(8.0F);
    formatter.end_line();
  });
}
BENCHMARK(worksheet_cell);

void answer_cell(benchmark::State& state) {
  format_cells(state, [] {
    runtime::select_printer();
    runtime::UsingFormatter& formatter = runtime::using_formatter();
    formatter.begin_line(drill::ANSWER_TEMPLATE);
    formatter.put_number(11.0F);
    formatter.put_text("-");
    formatter.put_number(8.0F);
    formatter.put_number(3.0F);
    formatter.end_line();
  });
}
BENCHMARK(answer_cell);

// --- whole runs

void whole_run(benchmark::State& state, const std::string& tail, int expected_status,
               std::size_t expected_printed, std::size_t expected_output) {
  MemoryPlatform platform;
  platform.tail = tail;
  const int status = platform.run_program();
  if (status != expected_status || platform.printed.size() != expected_printed ||
      platform.standard_output.size() != expected_output) {
    state.SkipWithError("the run did not end as expected");
    return;
  }
  for (auto _ : state) {
    platform.printed.clear();
    platform.standard_output.clear();
    benchmark::DoNotOptimize(platform.run_program());
  }
  count_bytes(state, expected_printed + expected_output);
}

// A mixed sheet: 60 problems drawn, worksheet, form feed and answer key, 3,363 bytes.
BENCHMARK_CAPTURE(whole_run, sheet, std::string("5\r"), 0, SHEET_BYTES, 0);
// No argument: the seven lines of the usage text, 151 bytes on standard output.
BENCHMARK_CAPTURE(whole_run, usage, std::string("\r"), 2, 0, 151);

}  // namespace
}  // namespace drillpad::bench

BENCHMARK_MAIN();
